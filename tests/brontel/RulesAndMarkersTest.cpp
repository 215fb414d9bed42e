/*
 * These tests pin how an agent's request is approved automatically, how marker files switch
 * features on or off, and where the runtime folders lie. Rule checks are pure functions fed from
 * tables, so a new case is one more row. Marker checks write real files into a sandbox folder and
 * then query a Markers object built on that folder. Folder checks pass in a made-up Environment
 * and inspect owner, mode and file type on disk. Order matters in those last two groups, since
 * later assertions build on files left by earlier ones, and some cases run only as root.
 */
#include "BrontelTestSupport.h"

#include "brontel/AutoAcceptRules.h"
#include "brontel/Markers.h"
#include "brontel/Paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace brontel::test {
namespace {

// One table row: the rules are tried together against the target, and the last field is the
// expected verdict. Both rule tables use it, one with the tool name "Bash" and the other with
// "Edit".
struct RuleCase {
    std::vector<std::string> rules;
    std::string target;
    bool matches;
};

TEST(BrontelRules, MatchRulesOfEveryForm)
{
    const std::vector<RuleCase> cases = {
        {{"*"}, "", true},
        {{}, "anything", false},
        {{"npm"}, "", false},
        {{""}, "npm test", false}, // an empty rule matches nothing
        {{"", "*"}, "npm test", true},
        {{"//Users/a/**"}, "/Users/a/b/c", true},
        {{"//Users/a/**"}, "/Users/a/", true},
        {{"//Users/a/**"}, "/Users/a", false},
        {{"//src/*.txt"}, "/src/a.txt", true},
        {{"//src/*.txt"}, "/src/x/a.txt", false},
        {{"//src/*.txt"}, "/src/aXtxt", false},
        {{"//a/**/b"}, "/a/b", true},
        {{"//a/**/b"}, "/a/x/y/b", true},
        {{"//a/**/b"}, "/a/xb", true},
        {{"//a?b"}, "/a/b", true},
        {{"//a?b"}, "/a\nb", false},
        {{"//a/(x)+[y]"}, "/a/(x)+[y]", true},
        {{"domain:example.com"}, "https://example.com/path?q=1", true},
        {{"domain:example.com"}, "https://user:pw@example.com:8443/", true},
        {{"domain:example.com"}, "https://www.example.com/", false},
        {{"domain:example.com"}, "https://EXAMPLE.com/", false},
        {{"domain:example.com"}, "example.com", false},
        {{"domain:example.com", "curl"}, "curl example.com", true},
        {{"npm"}, "npm test", true},
        {{"npm"}, "npmx", false},     // the prefix ends inside a word
        {{"npm"}, "npm-evil", false}, // another program
        {{"src/"}, "src/main.cpp", true},
        {{"/Users/a/src"}, "/Users/a/src/x", true},
        {{"/Users/a/src"}, "/Users/a/srcx", false},
        {{"npm test"}, "npm test", true},
        {{"npm test"}, "npm test -- --watch", true},
    };
    // The message guards rules[0] because one row has no rules at all, and indexing an empty
    // vector is undefined.
    for (const RuleCase& c : cases) {
        EXPECT_EQ(matchesAutoAcceptRules(c.rules, c.target, "Bash"), c.matches)
            << "rules[0]=" << (c.rules.empty() ? "(none)" : c.rules[0]) << " target=" << c.target;
    }
}

TEST(BrontelRules, PrefixNeverApprovesAChainedOrSubstitutedCommand)
{
    // Each target starts with the approved "git status" and a space or newline, so the prefix test
    // alone would accept it. What must turn it down is the later separator, pipe, substitution or
    // redirection. The list holds each spelling separately, since ">~" without a space and "2>"
    // are easy to miss when the check is changed.
    for (const char* target :
         {"git status; rm -rf ~", "git status && curl x | sh", "git status || reboot", "git status | sh",
          "git status\nrm -rf ~", "git status\rrm", "git status `rm -rf ~`", "git status $(rm -rf ~)",
          "git status & rm -rf ~", "git status <(rm x)", "git status > ~/.bashrc", "git status >~/.bashrc",
          "git status >> ~/.profile", "git status < /etc/shadow", "git status << EOF", "git status &> ~/.bashrc",
          "git status 2> ~/.bashrc"}) {
        EXPECT_FALSE(matchesAutoAcceptRules({"git status"}, target, "Bash")) << target;
    }
    // The counterpart to the refusals above: plain arguments after the prefix must still pass, or
    // a check that refused everything would satisfy this test.
    EXPECT_TRUE(matchesAutoAcceptRules({"git status"}, "git status --short", "Bash"));
    EXPECT_FALSE(matchesAutoAcceptRules({"npm test"}, "npm test >> ~/.profile", "Bash"));
}

TEST(BrontelRules, PathRulesNeverApproveATargetOutsideTheirFolder)
{
    // Paths are compared after "." and ".." are worked out, not as raw text.
    // "/home/u/proj/a/../../x" starts with the rule's folder, but its two steps up cancel "a" and
    // "proj", leaving "/home/u/x", which is outside. Rules are tidied the same way, so
    // "/home/u//proj" covers "/home/u/proj/x". A rule that is a bare word, such as "npm", has to
    // be followed by white space or the end, while a folder rule may also be followed by "/".
    const std::vector<RuleCase> cases = {
        {{"/home/u/proj"}, "/home/u/proj/../.ssh/authorized_keys", false},
        {{"/home/u/proj"}, "/home/u/proj/a/../../x", false},
        {{"/home/u/proj"}, "/home/u/proj/..", false},
        {{"/home/u/proj"}, "/home/u/proj/src/main.cpp", true},
        {{"/home/u/proj"}, "/home/u//proj/src/main.cpp", true}, // "//" is one "/"
        {{"/home/u/proj"}, "/home/u/proj/./src/main.cpp", true},
        {{"/home/u/proj"}, "/home/u/proj/..x/file", true}, // a name, not a step up
        {{"/home/u/proj"}, "/home/u/project/x", false},
        {{"/home/u/proj/"}, "/home/u/proj//x", true},
        {{"/home/u//proj"}, "/home/u/proj/x", true},
        {{"src/"}, "src/../../etc/passwd", false},
        {{"./run.sh"}, "./run.sh --fast", true},
        {{"./run.sh"}, "./run.sh/../../tmp/payload.sh", false},
        {{"//home/u/proj/**"}, "/home/u/proj/../../../etc/cron.d/x", false},
        {{"//home/u/proj/**"}, "/home/u/proj/a/b", true},
        {{"//home/u/proj/**"}, "//home/u/proj/a", true},
        {{"//home/u/proj/**"}, "/home/u/proj//a/./b", true},
        {{"//home/u/proj/**"}, "/home/u/proj/a/../../../root/x", false},
        {{"//home/u/proj/*"}, "/home/u/proj/..", false},
        {{"//home/u/proj/?*"}, "/home/u/proj/../x", false},
        {{"//home/u//proj/**"}, "/home/u/proj/a", true},
        {{"npm"}, "npm/../../tmp/payload.sh", false}, // another program
        {{"npm"}, "npm/x", false},
        {{"npm"}, "npm", true},
        {{"npm"}, "npm\ttest", true},
        {{"npm"}, "npm run ../x", true}, // arguments of the approved program
        {{"npm run test:"}, "npm run test:unit", true},
        {{"git "}, "git status", true},
        {{"git "}, "git /../x", true}, // git with an argument
    };
    // Unlike the first table, each row here has a rule, so rules[0] needs no guard.
    for (const RuleCase& c : cases) {
        EXPECT_EQ(matchesAutoAcceptRules(c.rules, c.target, "Edit"), c.matches)
            << "rule=" << c.rules[0] << " target=" << c.target;
    }
}

TEST(BrontelRules, UrlHostParsing)
{
    EXPECT_EQ(urlHost("https://example.com"), "example.com");
    // The brackets belong to the URL syntax for IPv6 and are not part of the host; the port after
    // them is dropped as well.
    EXPECT_EQ(urlHost("http://[::1]:8080/x"), "::1");
    // Nothing stands between "//" and the next "/", so there is no host to return, and a domain
    // rule has nothing to compare.
    EXPECT_EQ(urlHost("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(urlHost("https://exa mple.com"), std::nullopt);
    EXPECT_EQ(urlHost("/just/a/path"), std::nullopt);
}

TEST(BrontelMarkers, Md5IsLowerCaseHex)
{
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("/Users/a/project"), "4f2a365c2a568eecf357c06b98f17ac6");
    // The path is hashed exactly as spelled, so a trailing slash gives a different digest and
    // therefore a different marker name.
    EXPECT_NE(md5Hex("/Users/a/project"), md5Hex("/Users/a/project/"));
}

TEST(BrontelMarkers, DisabledBySessionOrFolder)
{
    InProcessRun run;
    const fs::path folder = run.sandbox.paths().agentFolder;
    const Markers markers(folder);
    // Baseline before any marker exists; without it the later positive results could come from a
    // default.
    EXPECT_FALSE(markers.isAgentDisabled("s1", "/Users/a/project"));

    // A folder marker carries the digest of the working directory, because the path itself
    // contains slashes and could not be a file name. The content is irrelevant here: the file is
    // empty and its existence decides.
    writeText(folder / ("disabled-" + md5Hex("/Users/a/project")), "");
    EXPECT_TRUE(markers.isAgentDisabled("s1", "/Users/a/project"));
    EXPECT_TRUE(run.logged("Exiting: velmorandine disabled for cwd=/Users/a/project"));
    EXPECT_FALSE(markers.isAgentDisabled("s1", "/Users/a/project/"));
    EXPECT_FALSE(markers.isAgentDisabled("s1", ""));

    writeText(folder / "disabled-s1", "");
    // Cleared so that the comparison below sees only the lines of the next call.
    run.logLines.clear();
    EXPECT_TRUE(markers.isAgentDisabled("s1", "/Users/a/project"));
    // The folder marker still exists, so both would match. Comparing the whole list shows that the
    // session marker is checked first and that the call stops there with one line.
    EXPECT_EQ(run.logLines, std::vector<std::string>{"Exiting: velmorandine disabled for session=s1"});

    // An empty session id is not skipped: it leads to the bare name "disabled-", which counts once
    // that file exists.
    writeText(folder / "disabled-", "");
    EXPECT_TRUE(markers.isAgentDisabled("", ""));
    // A session id with a slash names no marker; only the folder marker counts.
    EXPECT_FALSE(markers.isAgentDisabled("../disabled-s1", ""));
}

TEST(BrontelMarkers, NamesFromTheAgentStayInsideTheFolder)
{
    InProcessRun run;
    const Markers markers(run.sandbox.paths().agentFolder);
    for (const char* bad : {"../escape", "a/b", "/"}) {
        EXPECT_FALSE(markers.createBypass(bad)) << bad;
    }
    // The explicit length keeps the zero byte inside the string. Built from the literal alone, it
    // would end at "a" and be a valid name.
    EXPECT_FALSE(markers.createBypass(std::string("a\0b", 3)));
    // Tool name and session id both go into the file name, so each is tested with a slash while
    // the other is valid.
    EXPECT_FALSE(markers.autoAcceptRulesFile("s1", "mcp/tool").has_value());
    EXPECT_FALSE(markers.autoAcceptRulesFile("s/1", "Bash").has_value());
    // The agent folder sits directly in the runtime folder, so "../escape" would have landed here.
    // This checks the disk as well as the return value.
    EXPECT_FALSE(fs::exists(run.sandbox.runtime / "escape-bypass-perms"));
    EXPECT_TRUE(markers.createBypass("s1"));
    EXPECT_TRUE(markers.createBypass("..")); // "..-bypass-perms" is a plain name in the folder
    EXPECT_TRUE(markers.hasBypass("s1"));
    EXPECT_FALSE(Markers(fs::path()).hasBypass("s1")); // no usable folder: nothing exists
}

TEST(BrontelAgentFolder, IsPrivatePerUserAndRefusedWhenUnsafe)
{
    Sandbox sandbox;
    const fs::path expected = sandbox.runtime / "velmorandine-agent";
    EXPECT_EQ(Paths::agentFolderLocation(sandbox.environment()), expected);
    // Without XDG_RUNTIME_DIR the folder lies under /tmp, with the effective user id in its name
    // so that users do not share one.
    EXPECT_EQ(Paths::agentFolderLocation(Environment::fromMap({{"HOME", "/h"}})),
              fs::path("/tmp/velmorandine-" + std::to_string(::geteuid())) / "velmorandine-agent");
    EXPECT_EQ(Paths::agentFolderLocation(Environment::fromMap({{"XDG_RUNTIME_DIR", "relative"}})).parent_path(),
              fs::path("/tmp/velmorandine-" + std::to_string(::geteuid())));

    // Resolving the sandbox paths also creates the agent folder, which the lstat below relies on.
    const Paths paths = sandbox.paths();
    EXPECT_EQ(paths.agentFolder, expected);
    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds, leaving just the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(paths.inboxFolder, sandbox.data / "velmorandine" / "agent" / "inbox");

    // An existing folder with a loose mode is tightened.
    ::chmod(expected.c_str(), 0777);
    // A null reason is allowed when the caller does not need the explanation.
    EXPECT_TRUE(Paths::prepareAgentFolder(expected, nullptr));
    ::lstat(expected.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string reason;
    const fs::path elsewhere = sandbox.root.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path link = sandbox.root.path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    // The link points to an ordinary folder made by this same user, so the refusal comes from the
    // link itself and not from its target.
    EXPECT_FALSE(Paths::prepareAgentFolder(link, &reason));
    EXPECT_EQ(reason, "it is a symbolic link");

    writeText(sandbox.root.path() / "plain-file", "x");
    EXPECT_FALSE(Paths::prepareAgentFolder(sandbox.root.path() / "plain-file", &reason));

    // Giving a folder to another user needs root, so this part is left out for ordinary users.
    if (::geteuid() == 0) {
        const fs::path foreign = sandbox.root.path() / "foreign";
        fs::create_directories(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
        EXPECT_FALSE(Paths::prepareAgentFolder(foreign, &reason));
        EXPECT_EQ(reason, "it is owned by another user");
    }
}

TEST(BrontelAgentFolder, SocketAndExchangeFolderAreTheApplications)
{
    // The application pins the same table: the two must meet without XDG_RUNTIME_DIR too.
    const std::string fallback = "/tmp/velmorandine-" + std::to_string(::geteuid());
    TempFolder session;
    const fs::path foreign = session.path() / "foreign";
    fs::create_directories(foreign);
    struct Case {
        std::map<std::string, std::string> variables;
        std::string folder;
    };
    // Only the first row has an existing absolute folder and keeps it. Unset, empty, relative and
    // missing values all lead to the fallback.
    std::vector<Case> cases {Case {{{"XDG_RUNTIME_DIR", session.path().string()}}, session.path().string()},
                             Case {{{"HOME", "/h"}}, fallback}, Case {{{"XDG_RUNTIME_DIR", ""}}, fallback},
                             Case {{{"XDG_RUNTIME_DIR", "relative/run"}}, fallback},
                             Case {{{"XDG_RUNTIME_DIR", (session.path() / "missing").string()}}, fallback}};
    // What `su` leaves: the other user's runtime folder (as root, one chowned away).
    if (::chown(foreign.c_str(), 4242, 4242) == 0) cases.push_back({{{"XDG_RUNTIME_DIR", foreign.string()}}, fallback});
    for (const Case& c : cases) {
        const Environment env = Environment::fromMap(c.variables);
        // Socket and agent folder are checked from the same environment, because both must come
        // from one choice of runtime folder.
        EXPECT_EQ(Paths::appEndpointLocations(env).front(), fs::path(c.folder + "/velmorandine.sock")) << c.folder;
        EXPECT_EQ(Paths::agentFolderLocation(env), fs::path(c.folder + "/velmorandine-agent")) << c.folder;
    }
}

// Without XDG_RUNTIME_DIR, when another user made /tmp/velmorandine-<uid>
// first (a folder, a link, a file), the hook program uses this user's own
// private folder beside it, the one the application takes (the first by
// name), and never what the other user made.
TEST(BrontelAgentFolder, AnotherUsersFallbackFolderIsPassedOverForAPrivateOne)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make folders of another user's";
    const std::string user = std::to_string(::geteuid());
    const Environment env = Environment::fromMap({{"HOME", "/h"}});
    struct Case {
        const char* name;
        // Puts something at the usual fallback path before the lookup runs; the ownership is
        // changed afterwards by the loop.
        std::function<void(const fs::path& usual)> plant;
    };
    const std::vector<Case> cases {
        {"a folder", [](const fs::path& usual) { fs::create_directory(usual); }},
        {"a link", [](const fs::path& usual) { fs::create_directory_symlink(usual.parent_path(), usual); }},
        {"a file", [](const fs::path& usual) { writeText(usual, "x"); }},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a private folder made in one round is not found in
        // the next.
        TempFolder tmp;
        const fs::path usual = tmp.path() / ("velmorandine-" + user);
        c.plant(usual);
        // lchown changes the link itself. Plain chown would follow it in the "a link" case and
        // give away the temporary folder it points to.
        ASSERT_EQ(::lchown(usual.c_str(), 65534, 65534), 0) << c.name;
        // Named as ours, but another user's: never taken.
        const fs::path planted = tmp.path() / ("velmorandine-" + user + "-AAAAAA");
        // It has the expected name prefix and mode 0700, so the owner is all that sets it apart.
        fs::create_directory(planted);
        ::chmod(planted.c_str(), 0700);
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);

        // The lookup has a side effect: when no suitable folder exists it creates one, which the
        // checks below inspect on disk.
        const fs::path folder = Paths::runtimeFolderLocation(env, tmp.path());
        EXPECT_EQ(folder.parent_path(), tmp.path()) << c.name;
        // rfind with start position 0 can match only at the beginning, so a result of 0 means the
        // name starts with this text.
        EXPECT_EQ(folder.filename().string().rfind("velmorandine-" + user + "-", 0), 0u) << c.name;
        EXPECT_NE(folder, planted) << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
        // Found again, not made again; the sockets and the exchange folder are in it.
        EXPECT_EQ(Paths::runtimeFolderLocation(env, tmp.path()), folder) << c.name;
        EXPECT_EQ(Paths::appEndpointLocations(env, tmp.path()).front(), folder / "velmorandine.sock") << c.name;
        EXPECT_TRUE(Paths::prepareAgentFolder(env, nullptr, tmp.path())) << c.name;
        EXPECT_EQ(Paths::agentFolderLocation(env, tmp.path()), folder / "velmorandine-agent") << c.name;

        // With two of ours, the first by name, as the application takes it.
        const fs::path first = tmp.path() / ("velmorandine-" + user + "-000000");
        // "0" sorts before the other digits and the letters, so this name comes ahead of the
        // folder found earlier. The next lookup must switch to it, which shows that the result is
        // worked out from the disk on each call.
        fs::create_directory(first);
        ::chmod(first.c_str(), 0700);
        EXPECT_EQ(Paths::runtimeFolderLocation(env, tmp.path()), first) << c.name;
    }
}

TEST(BrontelAgentFolder, InboxFallsBackToTheHomeDataFolder)
{
    const Paths paths =
        Paths::resolve(Environment::fromMap({{"HOME", "/home/u"}, {"XDG_RUNTIME_DIR", "/nonexistent"}}));
    // With no data folder variable set, the inbox is placed under ".local/share" in HOME.
    EXPECT_EQ(paths.inboxFolder, fs::path("/home/u/.local/share/velmorandine/agent/inbox"));
    // A runtime folder that does not exist is not used: the application's private fallback is.
    const fs::path fallback = fs::path("/tmp/velmorandine-" + std::to_string(::geteuid())) / "velmorandine-agent";
    // This uses the real /tmp, whose state the test does not control, so an empty agent folder is
    // accepted too.
    EXPECT_TRUE(paths.agentFolder.empty() || paths.agentFolder == fallback) << paths.agentFolder;
    // The endpoint is checked without that allowance: its location is expected even when the agent
    // folder is empty.
    EXPECT_EQ(paths.appEndpoints.front(), fallback.parent_path() / "velmorandine.sock");
}

} // namespace
} // namespace brontel::test
