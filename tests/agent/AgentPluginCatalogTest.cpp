// The coding agents' detectors on fake home folders, and the shipped hook
// install run for real through a login shell on temporary homes.
#include "AgentTestSupport.h"

#include "agent/AgentPluginCatalog.h"
#include "agent/AgentPluginDetection.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <sys/stat.h>

namespace velm {
namespace {

using test::TempDir;
using test::waitUntil;

// Checks on temporary home folders how the agents' plugins are detected and how their hook is
// installed. Table-driven cases write an agent's config files and compare one detector's verdict.
// Most other tests take an AgentPluginEntry from an AgentPluginCatalog, start a refresh or
// install, and wait for its flags to clear, because the work runs asynchronously. For installs,
// InstallHome supplies the environment and a fake xdg-open, and the tests then compare the config
// file, the error line and the recorded links. The last test runs an installed command against a
// live AgentSessionManager.
void makeExecutable(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Builds on an empty environment rather than the system's, so variables set on the developer's
// machine, such as CODEX_HOME or GROK_HOME, cannot redirect a detector. An extra pair with a key
// already present replaces the earlier value.
QProcessEnvironment homeEnvironment(const QString& home,
                                    std::initializer_list<std::pair<const char*, QString>> extra = {})
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    for (const auto& [key, value] : extra)
        environment.insert(QLatin1String(key), value);
    return environment;
}

// ---- detectors ------------------------------------------------------------

struct DetectorCase {
    // Becomes the end of the generated test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // Must equal an id in AgentPluginCatalog::knownAgents(); detect() fails the test otherwise.
    const char* agent;
    std::vector<std::pair<const char*, const char*>> files; ///< path under the home → contents
    bool installed;
    // Added after HOME. The text $HOME inside a value is replaced with the temporary folder's
    // path, which is not known when the table is built.
    std::vector<std::pair<const char*, const char*>> environment = {};
};

class AgentDetectors : public ::testing::TestWithParam<DetectorCase> {};

// Finds the definition by id and runs its detector. An unknown id is reported as a failure and not
// just answered with false, because a case that expects false would otherwise pass with a
// misspelled agent.
bool detect(const AgentPluginDetection& detection, const QString& agent)
{
    for (const AgentPluginDefinition& definition : AgentPluginCatalog::knownAgents())
        if (definition.id == agent)
            return definition.detectPluginInstalled(detection);
    ADD_FAILURE() << "no agent " << agent.toStdString();
    return false;
}

TEST_P(AgentDetectors, ReadTheAgentsOwnFiles)
{
    const DetectorCase& c = GetParam();
    TempDir home;
    for (const auto& [path, contents] : c.files)
        home.write(QLatin1String(path), contents);
    QProcessEnvironment environment = homeEnvironment(home.path());
    // With CODEX_HOME given as $HOME/elsewhere, the detector gets the full path of that folder
    // under the temporary home. An empty value is still inserted, so GROK_HOME is then set but
    // empty, which differs from not being set.
    for (const auto& [key, value] : c.environment)
        environment.insert(QLatin1String(key),
                           QString(QLatin1String(value)).replace(QStringLiteral("$HOME"), home.path()));
    EXPECT_EQ(detect(AgentPluginDetection(environment), QLatin1String(c.agent)), c.installed);
}

// Many cases sit on either side of one boundary. The key velmorandine counts with or without an
// @tools suffix, but velmorandine-extra does not; a pinned package ending in @1.2.0 counts, but
// opencode-beta does not. A brontel command counts only with the agent's own word after it. In
// CodexDisabledElsewhere the false belongs to the table [other], so the answer stays true, and in
// CodexTableDisabledThenHook a disabled table does not stop the hook file from being found. Values
// of the wrong JSON type must answer false.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, AgentDetectors,
    ::testing::Values(
        DetectorCase{"ClaudeNothing", "claude-code", {}, false},
        DetectorCase{"ClaudeMarketplaceKey",
                     "claude-code",
                     {{".claude/plugins/installed_plugins.json", R"({"plugins":{"velmorandine@tools":[]}})"}},
                     true},
        DetectorCase{"ClaudeBareKey",
                     "claude-code",
                     {{".claude/plugins/installed_plugins.json", R"({"plugins":{"velmorandine":{}}})"}},
                     true},
        DetectorCase{"ClaudeLookalikeKey",
                     "claude-code",
                     {{".claude/plugins/installed_plugins.json", R"({"plugins":{"velmorandine-extra":{}}})"}},
                     false},
        DetectorCase{"ClaudePluginsOfWrongType",
                     "claude-code",
                     {{".claude/plugins/installed_plugins.json", R"({"plugins":["velmorandine"]})"}},
                     false},
        DetectorCase{"ClaudeHookEntry",
                     "claude-code",
                     {{".claude/settings.json",
                       R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"/opt/v/bin/brontel claude"}]}]}})"}},
                     true},
        DetectorCase{"ClaudeHookOfAnotherAgent",
                     "claude-code",
                     {{".claude/settings.json",
                       R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"/opt/v/bin/brontel codex"}]}]}})"}},
                     false},
        DetectorCase{"ClaudeSettingsWithComments",
                     "claude-code",
                     {{".claude/settings.json", "// brontel claude\n{\"hooks\":{}}"}},
                     false},
        DetectorCase{
            "OpenCodeJsoncByText",
            "opencode",
            {{".config/opencode/opencode.jsonc", "{\n  // ours\n  \"plugin\": [\"@velmorandine/opencode\"]\n}"}},
            true},
        DetectorCase{"OpenCodeOtherPluginsThenPinned",
                     "opencode",
                     {{".config/opencode/opencode.json", R"({"plugin":["other"],"x":"@velmorandine/opencode"})"},
                      {".config/opencode/config.json", R"({"plugins":[{"package":"@velmorandine/opencode@1.2.0"}]})"}},
                     true},
        DetectorCase{"OpenCodeLookalikePackage",
                     "opencode",
                     {{".config/opencode/opencode.json", R"({"plugin":[["@velmorandine/opencode-beta",{}]]})"}},
                     false},
        DetectorCase{"CodexTableEnabled",
                     "codex",
                     {{".codex/config.toml", "[plugins.\"velmorandine\"]\nenabled = true\n"}},
                     true},
        DetectorCase{"CodexTableDisabledThenHook",
                     "codex",
                     {{".codex/config.toml", "[plugins.velmorandine]\n\t enabled = false \n"},
                      {".codex/hooks.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"'/a b/brontel' codex"}]}]}})"}},
                     true},
        DetectorCase{
            "CodexTableDisabled", "codex", {{".codex/config.toml", "[plugins.velmorandine]\nenabled=false\n"}}, false},
        DetectorCase{"CodexDisabledElsewhere",
                     "codex",
                     {{".codex/config.toml", "[plugins.velmorandine]\n[other]\nenabled = false\n"}},
                     true},
        DetectorCase{
            "CodexHomeFromEnvironment",
            "codex",
            {{"elsewhere/hooks.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"VELMORANDINE_CODEX_HOOK=1 x"}]}]}})"}},
            true,
            {{"CODEX_HOME", "$HOME/elsewhere"}}},
        DetectorCase{"CodexHooksOfWrongType",
                     "codex",
                     {{".codex/hooks.json", R"({"hooks":{"Stop":{"command":"/brontel codex"}}})"}},
                     false},
        DetectorCase{
            "PiPackage", "pi", {{".pi/agent/settings.json", R"({"packages":["npm:@velmorandine/pi"]})"}}, true},
        DetectorCase{
            "PiPackagesOfWrongType", "pi", {{".pi/agent/settings.json", R"({"packages":"@velmorandine/pi"})"}}, false},
        DetectorCase{
            "GrokBrontelWithoutGrok", "grok", {{".grok/hooks/a.json", R"({"command":"Brontel claude"})"}}, false},
        DetectorCase{
            "GrokHookFile", "grok", {{".grok/hooks/ours.json", R"({"command":"/usr/bin/brontel grok"})"}}, true},
        DetectorCase{"GrokEmptyHomeIgnored",
                     "grok",
                     {{".grok/hooks/x.json", R"({"a":"velmorandine-grok"})"}},
                     true,
                     {{"GROK_HOME", ""}}},
        DetectorCase{"GrokNotJsonName", "grok", {{".grok/hooks/x.txt", "brontel grok"}}, false},
        DetectorCase{"DeepSeekDependency",
                     "deepseek-harness",
                     {{".dsh/profiles/web/package.json", R"({"dependencies":{"@velmorandine/dsh":"1"}})"}},
                     true},
        DetectorCase{"DeepSeekBundle",
                     "deepseek-harness",
                     {{".dsh/profiles/web/package.json", R"({"dsh":{"profile":{"bundles":["@velmorandine/dsh"]}}})"}},
                     true},
        DetectorCase{"DeepSeekHiddenProfile",
                     "deepseek-harness",
                     {{".dsh/profiles/.web/package.json", R"({"dependencies":{"@velmorandine/dsh":"1"}})"}},
                     false}),
    [](const ::testing::TestParamInfo<DetectorCase>& info) { return std::string(info.param.name); });

// Places three files that are dangerous to read in one home, one for each detector asked below.
// Each detector must come back with false instead of blocking, reading without end or loading
// everything.
TEST(AgentDetectorInput, HostileFilesAnswerFalseWithoutHanging)
{
    TempDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".claude/plugins")));
    // A FIFO nobody writes to would block a plain read forever.
    ASSERT_EQ(::mkfifo(home.filePath(QStringLiteral(".claude/plugins/installed_plugins.json")).toLocal8Bit(), 0600), 0);
    // The file ends up longer than the limit by 16 bytes plus the JSON put in front.
    QByteArray huge(int(AgentPluginDetection::kConfigSizeLimit) + 16, ' ');
    // The match stands at the very start and trailing spaces are valid JSON, so a detector that
    // read the whole file, or its first part, would find the package. False can therefore come
    // only from the size limit.
    huge.prepend(R"({"packages":["@velmorandine/pi"]})");
    home.write(QStringLiteral(".pi/agent/settings.json"), huge);
    QDir().mkpath(home.filePath(QStringLiteral(".codex")));
    // Reading /dev/zero never reaches an end, and as a device it reports no useful size, so
    // comparing the file size with the limit would not stop it.
    QFile::link(QStringLiteral("/dev/zero"), home.filePath(QStringLiteral(".codex/hooks.json")));
    const AgentPluginDetection detection(homeEnvironment(home.path()));
    EXPECT_FALSE(detection.claudeCodePluginInstalled());
    EXPECT_FALSE(detection.piPackageInstalled());
    EXPECT_FALSE(detection.codexHookInstalled());
}

TEST(AgentDetectorInput, ProgramsAreFoundAtKnownPathsAndInEveryNodeVersion)
{
    TempDir home;
    const AgentPluginDetection detection(homeEnvironment(home.path()));
    // Relative to the home folder. The first home never gets this file, so the match there has to
    // come from the node version folder.
    const QStringList known{QStringLiteral(".local/bin/zzagent")};
    EXPECT_FALSE(detection.isCLIInstalled(QStringLiteral("zzagent"), known));
    makeExecutable(home.write(QStringLiteral(".nvm/versions/node/v20.1.0/bin/zzagent"), "#!/bin/sh\n"));
    // The same detection object answered false a moment ago, so an answer must not be kept from
    // one call to the next.
    EXPECT_TRUE(detection.isCLIInstalled(QStringLiteral("zzagent"), known));
    TempDir other;
    const AgentPluginDetection second(homeEnvironment(other.path()));
    // The file is at a known path but lacks the execute bit, so it must not count until
    // makeExecutable() has run.
    other.write(QStringLiteral(".local/bin/zzagent"), "not executable");
    EXPECT_FALSE(second.isCLIInstalled(QStringLiteral("zzagent"), known));
    makeExecutable(other.filePath(QStringLiteral(".local/bin/zzagent")));
    EXPECT_TRUE(second.isCLIInstalled(QStringLiteral("zzagent"), known));
}

TEST(AgentDetectorInput, OpenCodeVersionIsTheHighestFound)
{
    TempDir home;
    // Joins the pieces into a small package.json, for example {"version":"1.9.9"}.
    const auto package = [](const char* version) { return QByteArray(R"({"version":")") + version + R"("})"; };
    // The two versions are chosen so that comparing them as text would pick the wrong one: 1.9.9
    // sorts after 1.10.0 as a string, but 9 is less than 10 as a number.
    home.write(QStringLiteral(".config/opencode/node_modules/@velmorandine/opencode/package.json"), package("1.9.9"));
    // Lies two folders below npm, while the next one lies one folder below, so the search cannot
    // rely on a fixed depth.
    home.write(QStringLiteral(".cache/opencode/npm/a/b/node_modules/@velmorandine/opencode/package.json"),
               package("1.10.0"));
    // A file that does not parse is skipped and must not spoil the result from the others.
    home.write(QStringLiteral(".cache/opencode/npm/x/node_modules/@velmorandine/opencode/package.json"), "{broken");
    EXPECT_EQ(AgentPluginDetection(homeEnvironment(home.path())).openCodeInstalledVersion(), QStringLiteral("1.10.0"));
    TempDir empty;
    EXPECT_EQ(AgentPluginDetection(homeEnvironment(empty.path())).openCodeInstalledVersion(), std::nullopt);
}

TEST(AgentDetectorInput, VersionOrder)
{
    struct Case {
        const char* version;
        const char* than;
        bool older;
    };
    // Parts are compared as numbers: 1.2.9 is older than 1.10.0 because 2 is less than 10. A
    // missing part counts as zero, so 1.2.0 is not older than 1.2, and equal versions are not
    // older either.
    for (const Case& c :
         {Case{"1.2.0", "1.2", false}, Case{"1.2.9", "1.10.0", true}, Case{"2.0", "1.10.0", false},
          Case{"1.9.9", "1.10.0", true}, Case{"1.2.3-beta.1", "1.2.2", true}, Case{"1.2", "1.2", false}})
        EXPECT_EQ(AgentPluginDetection::isVersionOlder(QLatin1String(c.version), QLatin1String(c.than)), c.older)
            << c.version << " < " << c.than;
}

// fish gets -l and -c as two arguments, bash and zsh get them joined as -lc. A shell outside
// these, here nu, is not used at all: the command goes to /bin/sh instead, as it does when SHELL
// is missing.
TEST(AgentPluginEntryShell, LoginShellsAreCalledTheWayEachExpects)
{
    struct Case {
        const char* shell;
        const char* program;
        QStringList arguments;
    };
    for (const Case& c :
         {Case{"/usr/local/bin/fish", "/usr/local/bin/fish", {"-l", "-c", "cmd"}},
          Case{"/bin/bash", "/bin/bash", {"-lc", "cmd"}}, Case{"/usr/bin/zsh", "/usr/bin/zsh", {"-lc", "cmd"}},
          Case{"/opt/homebrew/bin/nu", "/bin/sh", {"-lc", "cmd"}}, Case{"", "/bin/sh", {"-lc", "cmd"}}}) {
        QProcessEnvironment environment;
        // The empty case leaves SHELL out of the environment altogether instead of setting it to
        // an empty text.
        if (*c.shell)
            environment.insert(QStringLiteral("SHELL"), QLatin1String(c.shell));
        const auto [program, arguments] = AgentPluginEntry::loginShellInvocation(QStringLiteral("cmd"), environment);
        EXPECT_EQ(program, QLatin1String(c.program)) << c.shell;
        EXPECT_EQ(arguments, c.arguments) << c.shell;
    }
}

TEST(AgentPluginLatestVersion, OnlyAnOkAnswerIsAVersion)
{
    TempDir home;
    // Two files are needed: this one makes the plugin count as installed, and the package.json
    // below gives the installed version that the registry's answer is compared with.
    home.write(QStringLiteral(".config/opencode/opencode.json"), R"({"plugin":["@velmorandine/opencode@1.2.9"]})");
    home.write(QStringLiteral(".config/opencode/node_modules/@velmorandine/opencode/package.json"),
               R"({"version":"1.2.9"})");
    test::LoopbackHttpServer registry;
    ASSERT_TRUE(registry.listen());
    AgentPluginCatalog::Options options;
    options.environment = homeEnvironment(home.path());
    // Points the lookup at the local server, so no request leaves the machine.
    options.packageRegistry = registry.url(QStringLiteral("/"));
    AgentPluginCatalog catalog(options);
    AgentPluginEntry& openCode = *catalog.entry(QStringLiteral("opencode"));
    // Sets the next answer, refreshes, and waits for a new request to arrive and its lookup to
    // end. The count is taken before the refresh because the lookup flag is also false before the
    // lookup begins; waiting on the flag alone could end at once and leave the previous result to
    // be checked.
    const auto lookUp = [&](test::LoopbackHttpServer::Response answer) {
        registry.route("/@velmorandine/opencode/latest", answer);
        const int before = registry.requestCount();
        openCode.refresh();
        return waitUntil([&] { return registry.requestCount() > before && !openCode.isLookingUpLatestVersion(); });
    };
    ASSERT_TRUE(lookUp(test::LoopbackHttpServer::json(R"({"version":"1.10.0"})")));
    EXPECT_EQ(openCode.installedVersion(), QStringLiteral("1.2.9"));
    EXPECT_EQ(openCode.latestVersion(), QStringLiteral("1.10.0"));
    EXPECT_TRUE(openCode.hasUpdate());
    // The body is well formed and names a version, so the status code alone must reject it. The
    // 1.10.0 from the lookup before must be dropped too, not kept as the last known value.
    ASSERT_TRUE(lookUp(test::LoopbackHttpServer::json(R"({"version":"9.9.9"})", 404)));
    EXPECT_EQ(openCode.latestVersion(), QString()) << "an error page is no version";
    // A good status with an array where an object is expected is no version either.
    ASSERT_TRUE(lookUp(test::LoopbackHttpServer::json(R"(["1.10.0"])")));
    EXPECT_EQ(openCode.latestVersion(), QString());
    EXPECT_FALSE(openCode.installAvailable()) << "so no Update button either";

    // Once the plugin is gone the version goes at once, with no request.
    QFile::remove(home.filePath(QStringLiteral(".config/opencode/opencode.json")));
    // Taken after the last lookup has ended, so any request made by the next refresh would show as
    // a difference. The wait is on isRefreshing(), since there should be no lookup to wait for.
    const int requests = registry.requestCount();
    openCode.refresh();
    ASSERT_TRUE(waitUntil([&] { return !openCode.isRefreshing(); }));
    EXPECT_FALSE(openCode.pluginInstalled());
    EXPECT_FALSE(openCode.isLookingUpLatestVersion());
    EXPECT_EQ(registry.requestCount(), requests);
}

// ---- the install ----------------------------------------------------------

/// A temporary home with a stand-in xdg-open that records the links it is given.
struct InstallHome {
    TempDir root;
    // The home is a subfolder of the root, so the fake program, the recorded links and other
    // helper files lie outside the folder the install works on.
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString links() const { return root.filePath(QStringLiteral("links")); }
    InstallHome()
    {
        QDir().mkpath(home());
        // Adds one line per call, so comparing the whole links file also shows how many times an
        // install was announced.
        makeExecutable(root.write(QStringLiteral("bin/xdg-open"),
                                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + links().toUtf8() + "\"\n"));
        // The install runs in a login shell, whose system profile sets its own
        // search path; the user's profile comes after it, as on a desktop.
        root.write(QStringLiteral("home/.profile"),
                   "PATH=\"" + root.filePath(QStringLiteral("bin")).toUtf8() + ":$PATH\"\n");
    }
    // The real hook script is the default. The tests for hanging installs pass their own script,
    // while everything else in the environment stays the same.
    AgentPluginCatalog::Options options(QString hookScript = QStringLiteral(AGENT_HOOK_SCRIPT)) const
    {
        AgentPluginCatalog::Options options;
        // The fake xdg-open's folder comes first here and again in the profile written above, so
        // the fake is found whether or not the login shell resets PATH.
        QProcessEnvironment environment = homeEnvironment(
            home(), {{"SHELL", QStringLiteral("/bin/sh")},
                     {"PATH", root.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin")}});
        options.environment = environment;
        options.hookScript = std::move(hookScript);
        // This path ends up in the agent's config as the hook command, followed by the agent's
        // word.
        options.brontel = QStringLiteral(BRONTEL_BINARY);
        return options;
    }
    QByteArray read(const QString& path) const { return root.read(QStringLiteral("home/") + path); }
};

/// Runs the install and waits for the detection that follows it.
bool runInstall(AgentPluginEntry& agent)
{
    // True means that the install and the detection after it have ended, not that the install
    // worked. A refused install returns true as well, so callers look at installError() and
    // pluginInstalled() for the outcome.
    agent.install();
    return waitUntil([&] { return !agent.isInstalling() && !agent.isRefreshing(); }, 60000);
}

struct HookCase {
    const char* agent;
    const char* config;   ///< under the home folder
    const char* existing; ///< the file before the install; empty: none
    const char* word;     ///< brontel's agent word
    // The events that must carry the hook. The list need not be complete: the second claude-code
    // case names two events where the first names four.
    QStringList events;
};

class AgentHookInstall : public ::testing::TestWithParam<HookCase> {};

// Installs once into a file that is missing or holds other entries, checks each event's command
// and the announced link, then installs again and compares the file byte for byte.
TEST_P(AgentHookInstall, AddsTheHookKeepsEverythingElseAndCanRunTwice)
{
    const HookCase& c = GetParam();
    InstallHome home;
    // With an empty text no file is written, so the install has to create the file and its folder
    // itself.
    if (*c.existing)
        home.root.write(QStringLiteral("home/") + QLatin1String(c.config), c.existing);
    AgentPluginCatalog catalog(home.options());
    AgentPluginEntry& agent = *catalog.entry(QLatin1String(c.agent));
    agent.refresh();
    ASSERT_TRUE(waitUntil([&] { return !agent.isRefreshing(); }));
    // Checked before the install, so the later true is known to come from it. It also shows that a
    // foreign Stop hook in the existing file does not pass for ours.
    ASSERT_FALSE(agent.pluginInstalled());
    ASSERT_TRUE(agent.installAvailable());

    ASSERT_TRUE(runInstall(agent));
    EXPECT_EQ(agent.installError(), QString());
    EXPECT_TRUE(agent.pluginInstalled());
    // Kept as raw bytes for the comparison after the second run. Comparing parsed JSON would miss
    // changes in spacing or key order.
    const QByteArray written = home.read(QLatin1String(c.config));
    const QJsonObject config = QJsonDocument::fromJson(written).object();
    const QJsonObject hooks = config.value(QLatin1String("hooks")).toObject();
    const QString command = QStringLiteral(BRONTEL_BINARY " ") + QLatin1String(c.word);
    for (const QString& event : c.events) {
        const QJsonArray groups = hooks.value(event).toArray();
        ASSERT_FALSE(groups.isEmpty()) << event.toStdString() << written.toStdString();
        // The last group is ours because the install appends after what is already there. In the
        // existing fixture, Stop then holds the notify-send group first and the new one second,
        // and the check further down relies on the same order.
        EXPECT_EQ(groups.last()
                      .toObject()
                      .value(QLatin1String("hooks"))
                      .toArray()
                      .first()
                      .toObject()
                      .value(QLatin1String("command")),
                  command)
            << event.toStdString();
    }
    if (*c.existing) {
        // The fixture's own entries survive.
        EXPECT_EQ(config.value(QLatin1String("theme")).toString(), QStringLiteral("dark")) << written.toStdString();
        EXPECT_EQ(hooks.value(QLatin1String("Stop"))
                      .toArray()
                      .first()
                      .toObject()
                      .value(QLatin1String("hooks"))
                      .toArray()
                      .first()
                      .toObject()
                      .value(QLatin1String("command"))
                      .toString(),
                  QStringLiteral("notify-send done"));
    }
    const QString link = QStringLiteral("velmorandine://agent-installed?agent=") + QLatin1String(c.agent) + u'\n';
    // Compared before the second run, so a single install must have produced exactly one link.
    EXPECT_EQ(QString::fromUtf8(home.root.read(QStringLiteral("links"))), link);

    ASSERT_TRUE(runInstall(agent));
    EXPECT_EQ(home.read(QLatin1String(c.config)), written) << "a second run changes nothing";
    EXPECT_TRUE(agent.pluginInstalled());
}

// Holds one unrelated top-level key and a Stop hook of another program. Stop is also an event the
// install writes to, so both merging into an existing list and keeping other keys are covered.
const char* kExistingHooks = R"({
  "theme": "dark",
  "hooks": {
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}]
  }
})";

INSTANTIATE_TEST_SUITE_P(
    Agents, AgentHookInstall,
    ::testing::Values(
        HookCase{"claude-code",
                 ".claude/settings.json",
                 kExistingHooks,
                 "claude",
                 {"PreToolUse", "PermissionRequest", "UserPromptSubmit", "Stop"}},
        HookCase{"claude-code", ".claude/settings.json", "", "claude", {"PermissionRequest", "Stop"}},
        HookCase{"codex", ".codex/hooks.json", kExistingHooks, "codex", {"PermissionRequest", "Stop", "SessionStart"}},
        HookCase{
            "grok", ".grok/hooks/velmorandine-grok.json", "", "grok", {"PreToolUse", "PermissionRequest", "Stop"}}),
    [](const ::testing::TestParamInfo<HookCase>& info) {
        // Test names may not contain a dash, so claude-code becomes claudecode. The suffix tells
        // its two cases apart as claudecodeExisting and claudecodeNew; without it the names would
        // be duplicates.
        return QString::fromLatin1(info.param.agent).remove(u'-').toStdString() +
               (*info.param.existing ? "Existing" : "New");
    });

TEST(AgentHookInstallFailure, AMalformedSettingsFileIsLeftUntouchedAndTheUserTold)
{
    InstallHome home;
    // Cannot be parsed at all, whereas the codex file below is valid JSON whose hooks value is an
    // array where an object is needed. Both must be refused, not repaired or replaced.
    const QByteArray broken = "{ \"hooks\": { \"Stop\": [ ,, ] ";
    home.root.write(QStringLiteral("home/.claude/settings.json"), broken);
    home.root.write(QStringLiteral("home/.codex/hooks.json"), R"({"hooks": []})");
    AgentPluginCatalog catalog(home.options());
    // Both agents install into the same home, so the empty links file checked at the end covers
    // both refusals.
    for (const char* id : {"claude-code", "codex"}) {
        AgentPluginEntry& agent = *catalog.entry(QLatin1String(id));
        ASSERT_TRUE(runInstall(agent));
        EXPECT_FALSE(agent.pluginInstalled()) << id;
        EXPECT_TRUE(agent.installError().contains(u"left untouched")) << agent.installError().toStdString();
    }
    EXPECT_EQ(home.read(QStringLiteral(".claude/settings.json")), broken);
    EXPECT_EQ(home.read(QStringLiteral(".codex/hooks.json")), QByteArray(R"({"hooks": []})"));
    EXPECT_EQ(home.root.read(QStringLiteral("links")), QByteArray()) << "no install announced";
}

struct HostileSettingsCase {
    // Also compared in the test body to pick the extra checks for Link, ReadOnly and
    // AgentWroteMeanwhile. Renaming a case without changing those comparisons would drop or alter
    // its checks without any error.
    const char* name;
    QByteArray contents; ///< ~/.claude/settings.json before the install
    const char* refusal; ///< in the line the page shows; empty: the install succeeds
    // Runs after the settings file is written and before the catalog is built, so it can change
    // both the file on disk and the options. May be empty.
    std::function<void(InstallHome&, AgentPluginCatalog::Options&)> prepare = {};
};

// GoogleTest finds this function by its name and argument type, which is why it is in the same
// namespace as the struct. Failures then show the case's name instead of a dump of the struct's
// bytes.
void PrintTo(const HostileSettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<HostileSettingsCase> hostileSettingsCases()
{
    // An object around 100,000 nested arrays, so 100,001 levels. It is valid JSON, but a parser
    // that recurses once per level would run out of stack or hit its own limit, and the user still
    // has to get a one-line reason.
    const QByteArray deep = "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    return {
        {"NumbersKeptAsWritten", "{\n    \"limit\": 1e400,\n    \"ratio\":   0.10000000000000000000001\n}\n", ""},
        {"Link", R"({"theme": "dark"})", "is a symbolic link",
         [](InstallHome& home, AgentPluginCatalog::Options&) {
             const QString settings = home.home() + QStringLiteral("/.claude/settings.json");
             // The target has the same contents as the file it replaces, so the link itself is the
             // only reason to refuse.
             const QString elsewhere = home.root.write(QStringLiteral("elsewhere.json"), R"({"theme": "dark"})");
             // The test has already written a plain file here, and QFile::link() does not
             // overwrite an existing file.
             QFile::remove(settings);
             ASSERT_TRUE(QFile::link(elsewhere, settings));
         }},
        {"ReadOnly", R"({"theme": "dark"})", "is read-only",
         [](InstallHome& home, AgentPluginCatalog::Options&) {
             // The mode bits decide: as root a write test would pass.
             ASSERT_EQ(::chmod((home.home() + QStringLiteral("/.claude/settings.json")).toLocal8Bit(), 0444), 0);
         }},
        {"DuplicateKeys", R"({"model":"first","model":"second"})", "has the key \"model\" twice"},
        {"LoneSurrogate", R"({"title":"\ud800x"})", "lone UTF-16 surrogate"},
        {"DeepNesting", deep, "nests deeper than"},
        {"AgentWroteMeanwhile", R"({"theme": "dark"})", "was changed by another program",
         [](InstallHome&, AgentPluginCatalog::Options& options) {
             // The value is a shell command that adds one space to the settings file. The result
             // is still valid JSON, so the refusal must come from noticing the change and not from
             // a parse error. HOME is left for the shell to expand.
             options.environment.insert(QStringLiteral("VELM_INSTALL_HOOK_TEST_BEFORE_REPLACE"),
                                        QStringLiteral("printf ' ' >> \"$HOME/.claude/settings.json\""));
         }},
    };
}

class AgentHookInstallHostileSettings : public ::testing::TestWithParam<HostileSettingsCase> {};

// One body serves both outcomes: an empty refusal text means the install must succeed, any other
// text must appear in the error line. The order is fixed: write the file, let the case prepare,
// take the snapshot, then install.
TEST_P(AgentHookInstallHostileSettings, NeverDamageTheAgentsFileAndSayWhyInOneLine)
{
    const HostileSettingsCase& c = GetParam();
    InstallHome home;
    const QString settings = home.home() + QStringLiteral("/.claude/settings.json");
    home.root.write(QStringLiteral("home/.claude/settings.json"), c.contents);
    AgentPluginCatalog::Options options = home.options();
    if (c.prepare)
        c.prepare(home, options);
    // A failed ASSERT inside prepare returns from that lambda alone. Without this check the test
    // would go on with a setup that was never completed.
    if (::testing::Test::HasFatalFailure())
        return;
    // Taken after prepare, so it shows the file as the install finds it.
    const QByteArray before = test::readAll(settings);
    AgentPluginCatalog catalog(options);
    AgentPluginEntry& agent = *catalog.entry(QStringLiteral("claude-code"));
    ASSERT_TRUE(runInstall(agent));
    const QString error = agent.installError();
    const QByteArray after = test::readAll(settings);

    // The one case that succeeds ends in this block; everything after it describes a refusal.
    if (!*c.refusal) {
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(agent.pluginInstalled());
        // Edited in place: the user's numbers and spacing stay as written.
        EXPECT_TRUE(after.startsWith("{\n    \"limit\": 1e400,\n    \"ratio\":   0.10000000000000000000001,\n    "
                                     "\"hooks\": {"))
            << after.toStdString();
        // 1e400 is beyond the range of a double, so reading it as a number and writing it back
        // would give Infinity. In the same way the long ratio would shrink to 0.1. Keeping both
        // shows that the text was edited and not generated again.
        EXPECT_FALSE(after.contains("Infinity"));
        // The backup holds the user's bytes from before the install, not the edited text.
        EXPECT_EQ(test::readAll(settings + QStringLiteral(".velmorandine.bak")), c.contents);
        return;
    }
    EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
    EXPECT_TRUE(error.contains(u"left untouched")) << error.toStdString();
    // The page shows the error as a single line, so neither a line break nor a script's trace may
    // get through.
    EXPECT_FALSE(error.contains(u'\n')) << "one line";
    EXPECT_FALSE(error.contains(u"Traceback") || error.contains(u"status")) << error.toStdString();
    EXPECT_FALSE(agent.pluginInstalled());
    EXPECT_EQ(home.root.read(QStringLiteral("links")), QByteArray()) << "no install announced";
    // Here the file did change during the install, so it cannot equal the snapshot. It must be the
    // contents plus the one added space, which proves both that the command ran and that its write
    // was kept.
    if (std::string_view(c.name) == "AgentWroteMeanwhile") {
        EXPECT_EQ(after, c.contents + ' ') << "what the agent wrote stays";
    } else {
        EXPECT_EQ(after, before);
        // A refusal made before anything is replaced must not leave a backup behind either.
        EXPECT_FALSE(QFile::exists(settings + QStringLiteral(".velmorandine.bak")));
    }
    if (std::string_view(c.name) == "Link") {
        // Replacing the path by renaming a new file over it would turn the link into a plain file,
        // so the link and its target are checked separately.
        EXPECT_TRUE(QFileInfo(settings).isSymLink());
        EXPECT_EQ(home.root.read(QStringLiteral("elsewhere.json")), c.contents);
    }
    if (std::string_view(c.name) == "ReadOnly") {
        struct stat status {};
        ASSERT_EQ(::stat(settings.toLocal8Bit(), &status), 0);
        // The mask drops the file type and keeps the permission bits: 0100444 becomes 0444. The
        // install must not have made the file writable to get its way.
        EXPECT_EQ(status.st_mode & 07777, 0444u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AgentHookInstallHostileSettings, ::testing::ValuesIn(hostileSettingsCases()),
                         [](const ::testing::TestParamInfo<HostileSettingsCase>& info) {
                             return std::string(info.param.name);
                         });

/// The files an install left in the agent's folder, its temporaries among them.
QStringList filesBeside(const QString& path)
{
    // Hidden and System bring in dot files and broken links, which a plain listing would leave
    // out, and a leftover temporary could be either. Sorting by name gives a fixed order for
    // comparing with a literal list.
    return QDir(QFileInfo(path).absolutePath())
        .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Installs twice with different results. A second install that simply copied the current file
// would replace the user's own text in the backup with the output of the first install.
TEST(AgentHookInstallBackup, TheUsersOwnFileStaysTheBackupAcrossInstalls)
{
    InstallHome home;
    const QString settings = home.home() + QStringLiteral("/.claude/settings.json");
    const QByteArray own = R"({"theme": "dark"})";
    home.root.write(QStringLiteral("home/.claude/settings.json"), own);
    {
        // The block ends the first catalog before the second is built, as when the application is
        // started again.
        AgentPluginCatalog catalog(home.options());
        ASSERT_TRUE(runInstall(*catalog.entry(QStringLiteral("claude-code"))));
        EXPECT_EQ(catalog.entry(QStringLiteral("claude-code"))->installError(), QString());
    }
    const QByteArray firstOutput = test::readAll(settings);
    // The hook program moved: the second install changes the file again.
    const QString moved = home.root.filePath(QStringLiteral("moved/brontel"));
    QDir().mkpath(QFileInfo(moved).absolutePath());
    // A working copy in another folder is needed because the hook command contains the program's
    // path. With the same path the second install would leave the file as it is, and the backup
    // rule would not be tested.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRONTEL_BINARY), moved));
    makeExecutable(moved);
    AgentPluginCatalog::Options options = home.options();
    options.brontel = moved;
    AgentPluginCatalog catalog(options);
    ASSERT_TRUE(runInstall(*catalog.entry(QStringLiteral("claude-code"))));
    EXPECT_EQ(catalog.entry(QStringLiteral("claude-code"))->installError(), QString());
    // Confirms that the second install really wrote something; if it had not, the backup check
    // below would pass without proving anything.
    EXPECT_NE(test::readAll(settings), firstOutput);
    EXPECT_TRUE(test::readAll(settings).contains(moved.toUtf8()));
    EXPECT_EQ(test::readAll(settings + QStringLiteral(".velmorandine.bak")), own);
    // The exact list shows that neither install left a temporary file or a second, numbered
    // backup.
    EXPECT_EQ(filesBeside(settings), (QStringList{"settings.json", "settings.json.velmorandine.bak"}));
}

TEST(AgentHookInstallBackup, AnEmptyFileReadsAsAnEmptyObjectAndAFolderBackupLeavesNoTemporary)
{
    struct Case {
        const char* name;
        bool backupIsFolder;
        const char* refusal; ///< empty: the install succeeds
    };
    for (const Case& c : {Case{"EmptySettings", false, ""}, Case{"BackupIsAFolder", true, "is a folder"}}) {
        // Both cases run inside one test, so the name is attached to each failure message.
        SCOPED_TRACE(c.name);
        InstallHome home;
        const QString settings = home.home() + QStringLiteral("/.claude/settings.json");
        // The empty file has zero bytes and is not valid JSON, yet must be taken as an empty
        // object. The other case uses a valid object, so that only the folder in the backup's
        // place can cause the refusal.
        home.root.write(QStringLiteral("home/.claude/settings.json"), c.backupIsFolder ? R"({"a": 1})" : "");
        // Writing a file below the backup's name turns that name into a folder, and the file shows
        // later whether the folder was left alone.
        if (c.backupIsFolder)
            home.root.write(QStringLiteral("home/.claude/settings.json.velmorandine.bak/kept"), "mine");
        const QByteArray before = test::readAll(settings);
        AgentPluginCatalog catalog(home.options());
        AgentPluginEntry& agent = *catalog.entry(QStringLiteral("claude-code"));
        ASSERT_TRUE(runInstall(agent));
        // The names are the same in both cases, since the backup is a file in one and a folder in
        // the other. Any temporary left by the refused install would be a third entry.
        EXPECT_EQ(filesBeside(settings), (QStringList{"settings.json", "settings.json.velmorandine.bak"}));
        if (!*c.refusal) {
            EXPECT_EQ(agent.installError(), QString());
            EXPECT_TRUE(agent.pluginInstalled());
            const QJsonObject hooks =
                QJsonDocument::fromJson(test::readAll(settings)).object().value(QLatin1String("hooks")).toObject();
            EXPECT_FALSE(hooks.value(QLatin1String("PermissionRequest")).toArray().isEmpty());
            // The backup of an empty file is empty. That it exists at all is shown by the list
            // above.
            EXPECT_EQ(test::readAll(settings + QStringLiteral(".velmorandine.bak")), QByteArray());
        } else {
            EXPECT_TRUE(agent.installError().contains(QLatin1String(c.refusal))) << agent.installError().toStdString();
            EXPECT_TRUE(agent.installError().contains(u"left untouched"));
            EXPECT_EQ(test::readAll(settings), before);
            EXPECT_EQ(home.read(QStringLiteral(".claude/settings.json.velmorandine.bak/kept")), QByteArray("mine"));
        }
    }
}

TEST(AgentPluginDetectionThread, TheAgentsFilesAreReadOffTheGuiThread)
{
    // The detector stands in for a slow folder scan: it waits until the test lets it go.
    std::promise<void> release;
    // A shared_future can be copied into the detector below, and both scans can wait on it. Once
    // the value is set, the wait in the second scan returns at once.
    std::shared_future<void> released = release.get_future().share();
    // Written on the scanning thread and read by the test, hence atomic, like the flag below.
    std::atomic<int> scans = 0;
    std::atomic<bool> onGuiThread = false;
    AgentPluginDefinition definition{QStringLiteral("slow"),
                                     QStringLiteral("Slow"),
                                     QStringLiteral("slow-agent"),
                                     {},
                                     [&, released](const AgentPluginDetection&) {
                                         // The flag keeps its value once true, so a single scan on
                                         // the GUI thread is enough to fail the test, whichever
                                         // scan it is.
                                         onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
                                         // Counted before the wait, so the test can see that a
                                         // scan has begun while it is still held.
                                         ++scans;
                                         released.wait();
                                         return true;
                                     }};
    // Declared before the entry that uses it, so the entry is destroyed first.
    SerialExecutor scanner(QStringLiteral("test-scan"));
    TempDir home;
    AgentPluginEntry::Setup setup{homeEnvironment(home.path()), {}, {}, std::chrono::minutes(1), {}, nullptr, &scanner};
    AgentPluginEntry entry(definition, setup);
    entry.refresh();
    ASSERT_TRUE(entry.isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    // The event loop answers while the scan is held.
    bool answered = false;
    // The timer fires only when the event loop runs. If the scan were holding the GUI thread, the
    // loop could not get to it.
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    entry.refresh();
    entry.refresh(); // both asked while one runs: one more scan after it
    // The old answer stays in place until a scan has ended.
    EXPECT_FALSE(entry.pluginInstalled());
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !entry.isRefreshing(); }));
    EXPECT_TRUE(entry.pluginInstalled());
    // Three refreshes give two scans: the first one, and one more shared by the two requests made
    // while it was held.
    EXPECT_EQ(scans, 2);
    EXPECT_FALSE(onGuiThread);
}

// Covers both halves of the time limit: the entry stops waiting and reports it, and the helper
// started by the script ends too. Killing just the direct child would leave the sleep of 600
// seconds running.
TEST(AgentHookInstallFailure, AnInstallThatHangsIsEndedWithEveryProgramItStarted)
{
    InstallHome home;
    const QString pidFile = home.root.filePath(QStringLiteral("child.pid"));
    // Stands in for the hook script: starts a helper that would outlive it, then hangs.
    const QString hanging =
        home.root.write(QStringLiteral("hang.py"), "import subprocess, sys, time\n"
                                                   "child = subprocess.Popen(['sleep', '600'])\n"
                                                   "open('" +
                                                       pidFile.toUtf8() +
                                                       ".tmp', 'w').write(str(child.pid))\n"
                                                       "import os; os.rename('" +
                                                       pidFile.toUtf8() + ".tmp', '" + pidFile.toUtf8() +
                                                       "')\n"
                                                       "time.sleep(600)\n");
    AgentPluginCatalog::Options options = home.options(hanging);
    // Long enough for the helper to start on a busy machine.
    options.installTimeLimit = std::chrono::seconds(5);
    AgentPluginCatalog catalog(options);
    AgentPluginEntry& agent = *catalog.entry(QStringLiteral("codex"));
    // Called directly and not through runInstall(), because the test has to act while the install
    // is still running.
    agent.install();
    ASSERT_TRUE(agent.isInstalling());
    agent.install(); // a second request while one runs does nothing
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }, 30000));
    const pid_t child = QString::fromUtf8(home.root.read(QStringLiteral("child.pid"))).toInt();
    // toInt() gives 0 for text that is not a number. The path in /proc would then name no process,
    // and the last check would pass for the wrong reason.
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitUntil([&] { return !agent.isInstalling(); }, 30000));
    // The exact text matters, because a script that had ended by itself with an error would also
    // clear isInstalling().
    EXPECT_EQ(agent.installError(), QStringLiteral("The install took too long and was stopped."));
    // The helper was in the install's group and ended with it (a zombie at most, reaped by init).
    EXPECT_TRUE(waitUntil(
        [&] {
            // The state letter follows the program's name in brackets, as in "123 (sleep) Z 1", so
            // ") Z " marks a process that has ended but is not yet reaped. If the file cannot be
            // opened, the process is gone.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        },
        10000));
}

TEST(AgentHookInstallFailure, AnInstallRunningAtQuitIsEndedWithItsGroup)
{
    InstallHome home;
    const QString pidFile = home.root.filePath(QStringLiteral("child.pid"));
    const QString hanging =
        home.root.write(QStringLiteral("hang.py"), "import os, subprocess, time\n"
                                                   "child = subprocess.Popen(['sleep', '600'])\n"
                                                   "open('" +
                                                       pidFile.toUtf8() +
                                                       ".tmp', 'w').write(str(child.pid))\n"
                                                       "os.rename('" +
                                                       pidFile.toUtf8() + ".tmp', '" + pidFile.toUtf8() +
                                                       "')\n"
                                                       "time.sleep(600)\n");
    // Held by pointer so that the test can destroy the catalog at a chosen moment. The time limit
    // keeps its default here, so the end should come from the destruction.
    auto catalog = std::make_unique<AgentPluginCatalog>(home.options(hanging));
    catalog->entry(QStringLiteral("grok"))->install();
    // Wait until the helper has started; destroying the catalog earlier could end the install
    // before there was a helper to check.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }, 30000));
    const pid_t child = QString::fromUtf8(home.root.read(QStringLiteral("child.pid"))).toInt();
    ASSERT_GT(child, 0);
    catalog.reset(); // the application quits while the install runs
    EXPECT_TRUE(waitUntil(
        [&] {
            // Same reading as in the time limit test: no stat file, or state Z, means the helper
            // has ended.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        },
        10000));
}

TEST(AgentHookInstallFailure, AgentsWithoutALinuxPackageOfferNoInstall)
{
    InstallHome home;
    AgentPluginCatalog catalog(home.options());
    QStringList order;
    for (AgentPlugin* agent : catalog.agents()) {
        order << agent->id();
        // These three are the agents with an install case in the tests above; the other three must
        // offer no install here.
        const bool available = agent->id() == u"claude-code" || agent->id() == u"codex" || agent->id() == u"grok";
        EXPECT_EQ(agent->installAvailable(), available) << agent->id().toStdString();
        if (!available) {
            // Calling install() anyway must do nothing, so the flag is read right after the call,
            // with no time for an install to start and finish in between.
            agent->install();
            EXPECT_FALSE(agent->isInstalling());
        }
    }
    // The order of the list is fixed and checked here as well, so adding or moving an agent needs
    // a change to this line.
    EXPECT_EQ(order, (QStringList{"claude-code", "opencode", "codex", "pi", "grok", "deepseek-harness"}));
}

// Joins the two halves: the command is taken from the file the install wrote, not put together by
// the test, and is then run with a recorded request as input. A wrong path, word or quoting in the
// written hook would show here.
TEST(AgentHookInstallRoad, TheWrittenCodexHookRunsTheBuiltHookProgram)
{
    test::AgentSandbox sandbox;
    InstallHome home;
    AgentPluginCatalog catalog(home.options());
    ASSERT_TRUE(runInstall(*catalog.entry(QStringLiteral("codex"))));
    const QJsonObject hooks = QJsonDocument::fromJson(home.read(QStringLiteral(".codex/hooks.json")))
                                  .object()
                                  .value(QLatin1String("hooks"))
                                  .toObject();
    // The file did not exist before the install, so the first group can only be the one just
    // written.
    const QString command = hooks.value(QLatin1String("PermissionRequest"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QLatin1String("hooks"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QLatin1String("command"))
                                .toString();
    ASSERT_FALSE(command.isEmpty());

    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    // The manager runs before the hook is started, so it is there to receive the request.
    manager.start();
    QProcess hook;
    // The hook runs in the sandbox's home and not in the one the install used. This works because
    // the command names the program by its build path, and it puts the hook in the same folders as
    // the manager.
    QProcessEnvironment environment;
    environment.insert("HOME", sandbox.home());
    environment.insert("XDG_RUNTIME_DIR", sandbox.runtime());
    environment.insert("XDG_DATA_HOME", sandbox.data());
    environment.insert("PATH", sandbox.bin() + ":/usr/bin:/bin");
    hook.setProcessEnvironment(environment);
    hook.setWorkingDirectory(sandbox.home());
    // The command is a line of shell text, a path followed by a word, so it goes through sh -c
    // instead of being started as a program name.
    hook.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(test::readAll(QStringLiteral(BRONTEL_FIXTURES "/codex/permission-bash.json")));
    // Closing the channel gives the hook the end of its input, so a program that reads everything
    // first can go on.
    hook.closeWriteChannel();
    // A displayed session means the request has reached the manager. The hook's standard error is
    // added to the message, as it is the likeliest place to find why none came.
    ASSERT_TRUE(waitUntil([&] { return !manager.displayedSessionId().isEmpty(); }, 15000))
        << hook.readAllStandardError().toStdString();
    manager.setPendingMessage(QStringLiteral("Yes"));
    manager.sendPendingMessage();
    // The reply must let the hook end by itself; waitUntil keeps the event loop running, which
    // both the manager and the process state need.
    ASSERT_TRUE(waitUntil([&] { return hook.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(hook.exitCode(), 0);
    // Standard output is what the agent would read, so the typed Yes has to arrive there as an
    // allow decision.
    EXPECT_TRUE(hook.readAllStandardOutput().contains(R"("behavior":"allow")"));
}

} // namespace
} // namespace velm
