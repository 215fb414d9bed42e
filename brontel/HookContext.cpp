#include "brontel/HookContext.h"

#include "brontel/Log.h"
#include "brontel/Text.h"

#include <chrono>
#include <thread>

namespace brontel {

void useSystemClock(HookContext& context) {
    context.unixTime = [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    context.now = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    context.pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
}

const std::string& readAndLogStdin(const HookContext& context) {
    log(summarizeEvent(context.input));
    return context.input;
}

std::string normalizedEventName(const std::string& name) {
    std::string out;
    for (char c : text::lowerForMatch(name)) {
        if (c != '_') out += c;
    }
    return out;
}

}  // namespace brontel
