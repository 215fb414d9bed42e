/*
 * Builds throwaway user environments and runs the hook in them, either inside the test process
 * against a scripted relay or as a real child process. A Sandbox lays out its folders under one
 * temporary root and passes their paths to both kinds of run through environment variables. Much
 * of what a run leaves behind comes back through files: payloads in the inbox, opened links in a
 * log, and a child's redirected streams. Since a hook may still be working when a test looks, the
 * waiting helpers poll with a time limit.
 */
#include "BrontelTestSupport.h"

#include "brontel/Files.h"
#include "brontel/Log.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace brontel::test {

TempFolder::TempFolder() {
    // mkdtemp replaces the XXXXXX in place, so the template has to be a writable string, and the
    // final name is read back from it.
    std::string tmpl = (fs::temp_directory_path() / "brontel-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// A file that cannot be read gives the same empty text as an empty file, which lets wakeLinks poll
// a log that does not exist yet.
std::string readText(const fs::path& path) { return files::readFile(path).value_or(""); }

void writeText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void setModificationTime(const fs::path& path, double secondsSinceEpoch) {
    timespec times[2];
    // The cast drops fractions: 1699999998.7 is stored as 1699999998. Access and modification time
    // get the same value.
    times[0].tv_sec = static_cast<time_t>(secondsSinceEpoch);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

Sandbox::Sandbox() {
    // The folder fields are initialized from root in declaration order before this body runs, so
    // root has to stay the first field.
    for (const fs::path& folder : {home, runtime, data, bin}) fs::create_directories(folder);
    ::chmod(runtime.c_str(), 0700);
    const fs::path xdgOpen = bin / "xdg-open";
    writeText(xdgOpen, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + wakeLog.string() + "'\n");
    ::chmod(xdgOpen.c_str(), 0755);
}

// A child gets these variables plus its extras and inherits nothing from the test runner. The
// sandbox's bin comes first in PATH, so its xdg-open is found before a system one.
std::map<std::string, std::string> Sandbox::variables() const {
    return {{"HOME", home.string()},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"XDG_DATA_HOME", data.string()},
            {"PATH", bin.string() + ":/usr/local/bin:/usr/bin:/bin"}};
}

Environment Sandbox::environment(std::map<std::string, std::string> extra) const {
    auto values = variables();
    for (auto& [key, value] : extra) values[key] = value;
    return Environment::fromMap(std::move(values));
}

Paths Sandbox::paths() const { return Paths::resolve(environment()); }

std::vector<json::Json> Sandbox::payloads() const {
    // File times are coarse: of two payloads written in one tick, the update
    // (which a process always posts before its dismiss) comes first.
    std::vector<std::tuple<fs::file_time_type, bool, json::Json>> found;
    // With the error code, a missing inbox yields an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(inbox(), ec)) {
        if (entry.path().extension() != ".json") continue;
        if (auto parsed = json::parse(readText(entry.path()))) {
            // The flag is false for an update, and false sorts before true, which puts the update
            // first when times are equal.
            found.emplace_back(entry.last_write_time(), parsed->value("kind", "") != "update", *parsed);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<json::Json> out;
    for (auto& item : found) out.push_back(std::move(std::get<2>(item)));
    return out;
}

std::vector<std::string> Sandbox::wakeLinks(std::size_t expected) const {
    std::vector<std::string> links;
    for (int attempt = 0; attempt < 300; ++attempt) {
        // Each attempt reads the whole log again, so links from the attempt before must go. With
        // `expected` 0 the first read is enough.
        links.clear();
        std::istringstream in(readText(wakeLog));
        for (std::string line; std::getline(in, line);) links.push_back(line);
        if (links.size() >= expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return links;
}

RelayReply FakeRelay::sendToVelmorandineAndWait(const RelayRequest& request) {
    requests.push_back(request);
    // The request is recorded even when the script has run out; the caller then gets a
    // default-constructed reply.
    if (replies.empty()) return {};
    RelayReply reply = replies.front();
    replies.pop_front();
    return reply;
}

InProcessRun::InProcessRun() {
    Log::setStderr(false);
    // The log keeps a pointer into this object, so the destructor has to detach it before logLines
    // is destroyed.
    Log::setCapture(&logLines);
}

InProcessRun::~InProcessRun() {
    Log::setCapture(nullptr);
    Log::setStderr(true);
}

// The context points at this object's relay and pause counter, so the run must outlive it. Changes
// to extraEnv count only if made before this call. Both clocks stand still, and a pause is counted
// without waiting.
HookContext InProcessRun::context(std::string input) {
    HookContext context;
    context.input = std::move(input);
    context.env = sandbox.environment(extraEnv);
    context.paths = Paths::resolve(context.env);
    context.relay = &relay;
    context.unixTime = [] { return kFixedUnixTime; };
    context.now = [] { return static_cast<double>(kFixedUnixTime); };
    context.pause = [this](double) { ++pauses; };
    return context;
}

bool InProcessRun::logged(std::string_view fragment) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [fragment](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

BrontelProcess::BrontelProcess(const Sandbox& sandbox, std::vector<std::string> args, std::string_view input,
                               std::map<std::string, std::string> extraEnv, const fs::path& workingFolder) {
    // The counter gives each process its own folder, such as proc-1 and proc-2, even within one
    // sandbox.
    static int counter = 0;
    m_folder = sandbox.root.path() / ("proc-" + std::to_string(++counter));
    fs::create_directories(m_folder);
    writeText(m_folder / "stdin", input);

    auto variables = sandbox.variables();
    for (auto& [key, value] : extraEnv) variables[key] = value;
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : variables) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    // The pointers refer into envStrings, so they are taken only once it is complete; growing the
    // vector later could move the strings. The same goes for args and argv below.
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);

    args.insert(args.begin(), BRONTEL_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = (m_folder / "stdin").string();
    const std::string out = (m_folder / "stdout").string();
    const std::string err = (m_folder / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order they were added, so the streams are opened before the folder
    // changes.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // The child must see the default handling of the signals that end a hook,
    // whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // After a failed spawn m_pid is -1: running() reports false, wait() returns -1 and the
    // destructor signals nothing.
    if (::posix_spawn(&m_pid, BRONTEL_BINARY, &actions, &attributes, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

BrontelProcess::~BrontelProcess() {
    if (m_pid > 0 && !m_done) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool BrontelProcess::running() {
    if (m_done || m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_done = true;
        // An exit code is kept as it is, and a signal becomes 128 plus its number, so SIGTERM (15)
        // gives 143. The result is stored because a child can be reaped only once.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

int BrontelProcess::wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        // The child keeps running after a timeout; a later wait() can still collect it, or the
        // destructor kills it.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

std::string BrontelProcess::output() const { return readText(m_folder / "stdout"); }
std::string BrontelProcess::errors() const { return readText(m_folder / "stderr"); }

std::optional<json::Json> waitForUpdatePayload(const Sandbox& sandbox, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Payloads come oldest first, so the earliest update is returned.
        for (const json::Json& payload : sandbox.payloads()) {
            if (payload.value("kind", "") == "update") return std::optional<json::Json>(payload);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void writeResponse(const fs::path& responseFile, std::string_view text) {
    files::writeAtomic(responseFile, text, 0600);
}

std::string fixture(const std::string& name) {
    const fs::path path = fs::path(BRONTEL_FIXTURES) / name;
    auto content = files::readFile(path);
    // Unlike readText, this throws, so a misspelled name cannot pass for an empty event.
    if (!content) throw std::runtime_error("missing fixture " + path.string());
    return *content;
}

}  // namespace brontel::test
