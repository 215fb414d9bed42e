/*
 * Looks up variables either in the live process environment or in a map handed over by fromMap(),
 * chosen by one flag that get() checks on each call.
 */
#include "brontel/Environment.h"

#include <cstdlib>

namespace brontel {

Environment Environment::process() { return Environment{}; }

Environment Environment::fromMap(std::map<std::string, std::string> values) {
    Environment env;
    env.m_useProcess = false;
    env.m_values = std::move(values);
    return env;
}

// Returns a copy, so the result outlives later changes to the environment. A variable set to "" is
// found here, while nonEmpty() reports it as absent.
std::optional<std::string> Environment::get(const std::string& name) const {
    if (m_useProcess) {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    }
    const auto it = m_values.find(name);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Environment::nonEmpty(const std::string& name) const {
    auto value = get(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace brontel
