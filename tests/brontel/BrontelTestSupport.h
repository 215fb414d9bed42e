#pragma once

#include "brontel/HookContext.h"
#include "brontel/Json.h"
#include "brontel/Relay.h"

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brontel::test {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string readText(const fs::path& path);
void writeText(const fs::path& path, std::string_view text);
// Sets a file's modification time to `secondsSinceEpoch`.
void setModificationTime(const fs::path& path, double secondsSinceEpoch);

// A home, runtime and data folder of their own, as one user would have them.
struct Sandbox {
    TempFolder root;
    fs::path home = root.path() / "home";
    fs::path runtime = root.path() / "run";
    fs::path data = root.path() / "data";
    fs::path bin = root.path() / "bin";
    fs::path wakeLog = root.path() / "wake.log";

    Sandbox();
    std::map<std::string, std::string> variables() const;
    Environment environment(std::map<std::string, std::string> extra = {}) const;
    Paths paths() const;
    fs::path agentFolder() const { return runtime / "velmorandine-agent"; }
    fs::path inbox() const { return data / "velmorandine" / "agent" / "inbox"; }
    // Payload files of the inbox, oldest first by modification time.
    std::vector<json::Json> payloads() const;
    // The links opened so far; waits up to 3 s for `expected` of them (the
    // hook opens them in the background).
    std::vector<std::string> wakeLinks(std::size_t expected = 0) const;
};

// Records requests and answers them from a script, at once.
class FakeRelay : public Relay {
public:
    std::vector<RelayRequest> requests;
    std::vector<std::string> dismissed;
    std::deque<RelayReply> replies;

    void answer(std::string text) { replies.push_back({RelayReply::Outcome::Answered, std::move(text)}); }
    void timeOut() { replies.push_back({RelayReply::Outcome::Unanswered, {}}); }

    RelayReply sendToVelmorandineAndWait(const RelayRequest& request) override;
    void dismissAgent(const std::string& sessionId) override { dismissed.push_back(sessionId); }
};

// A hook run in this process with a fake relay and captured log lines.
struct InProcessRun {
    Sandbox sandbox;
    FakeRelay relay;
    std::vector<std::string> logLines;
    std::map<std::string, std::string> extraEnv;
    int pauses = 0;

    InProcessRun();
    ~InProcessRun();
    HookContext context(std::string input);
    bool logged(std::string_view fragment) const;
};

constexpr std::int64_t kFixedUnixTime = 1700000000;

// The real brontel program run as a child process.
class BrontelProcess {
public:
    // `workingFolder` empty: the test's own.
    BrontelProcess(const Sandbox& sandbox, std::vector<std::string> args, std::string_view input,
                   std::map<std::string, std::string> extraEnv = {}, const fs::path& workingFolder = {});
    ~BrontelProcess();
    pid_t pid() const { return m_pid; }
    // Waits for the exit; -1 when it did not end within the timeout.
    int wait(int timeoutMs = 20000);
    bool running();
    std::string output() const;
    std::string errors() const;

private:
    fs::path m_folder;
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_done = false;
};

// Waits until the inbox holds an update payload; empty after the timeout.
std::optional<json::Json> waitForUpdatePayload(const Sandbox& sandbox, int timeoutMs = 10000);
// Writes an answer the way the application does: whole, by rename.
void writeResponse(const fs::path& responseFile, std::string_view text);

std::string fixture(const std::string& name);

}  // namespace brontel::test
