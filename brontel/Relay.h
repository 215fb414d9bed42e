#pragma once

#include "brontel/Environment.h"
#include "brontel/Paths.h"

#include <functional>
#include <optional>
#include <string>

namespace brontel {

// The agent Brontel runs for, as the application names it.
enum class Agent { ClaudeCode, Codex, Grok };
std::string agentText(Agent agent);

struct RelayRequest {
    Agent agent = Agent::ClaudeCode;
    std::string status;
    std::string sessionId;
    std::string summary;
    std::string fullMessage;
    std::string cwd;
    std::string projectName;
    std::string gitBranch;
    std::string title;
    std::optional<std::string> fileKey;
};

struct RelayReply {
    enum class Outcome { Answered, Unanswered, Interrupted };
    Outcome outcome = Outcome::Unanswered;
    // The response file's whole content, unchanged (possibly empty).
    std::string text;

    bool interrupted() const { return outcome == Outcome::Interrupted; }
    // An answer that is there and not empty.
    bool hasText() const { return outcome == Outcome::Answered && !text.empty(); }
};

// Hands a request to the application and waits for its answer.
class Relay {
public:
    virtual ~Relay() = default;
    virtual RelayReply sendToVelmorandineAndWait(const RelayRequest& request) = 0;
    // Withdraws whatever the application shows for the session.
    virtual void dismissAgent(const std::string& sessionId) = 0;
};

// The relay through the exchange folder, the agent inbox and the wake link.
class FileRelay final : public Relay {
public:
    static constexpr int kFastPollSeconds = 1;
    static constexpr int kSlowPollSeconds = 10;
    static constexpr int kSlowAfterSeconds = 300;
    static constexpr int kGiveUpSeconds = 1800;

    struct Hooks {
        // Unset: the wait watches the exchange folder for the answer
        // (inotify), polling every interval where that cannot be had.
        std::function<void(int seconds)> sleep;
        std::function<bool()> isAppRunning;
        std::function<void(const std::string& url)> openUrl;
        // The running application's process id, none while none runs: a
        // request is posted again to an instance that started after the
        // one that had it ended unanswered.
        std::function<std::optional<int>()> appInstance;
    };

    FileRelay(Paths paths, Environment env, Hooks hooks = {});

    RelayReply sendToVelmorandineAndWait(const RelayRequest& request) override;
    void dismissAgent(const std::string& sessionId) override;
    // Opens <VELMORANDINE_SCHEME or velmorandine>://agent-wake.
    void fireAgentWake();

    // A request could not be handed over (its message or response file could
    // not be prepared); the hook then ends with an error status.
    bool hadFailure() const { return m_failed; }

private:
    Paths m_paths;
    Environment m_env;
    Hooks m_hooks;
    bool m_failed = false;
};

}  // namespace brontel
