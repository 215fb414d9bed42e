// Which application records from the microphone: attribution through a
// fixture /proc tree, the stream cache, and the host table of one scan.
#include "meeting/detection/MicrophoneUse.h"
#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/AudioClients.h"
#include "platform/linux/DesktopFileApplications.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace velm {
namespace {

/// A /proc tree of made-up processes.
class FixtureProc {
public:
    // Creates what attribution reads for one process: the exe link, comm, stat, cgroup and
    // cmdline. The link points at an existing file under bin/, so its target ends in the program
    // name. The parent id goes into stat, which is how the tests build process trees.
    void add(int pid, int parent, const QString& program, const QByteArray& cgroup = "0::/user.slice\n",
             const QByteArray& cmdline = {}, const QString& command = {})
    {
        const QString folder = m_dir.filePath(QString::number(pid));
        QDir().mkpath(folder);
        const QString target = m_dir.filePath(QStringLiteral("bin/") + program);
        QDir().mkpath(QFileInfo(target).path());
        write(target, "#!");
        QFile::link(target, folder + QStringLiteral("/exe"));
        // Linux keeps at most 15 characters of a command name, so a longer program name is cut in
        // comm and stat while the exe link still carries it whole.
        const QString name = command.isEmpty() ? program.left(15) : command;
        write(folder + QStringLiteral("/comm"), name.toUtf8() + '\n');
        write(folder + QStringLiteral("/stat"),
              QStringLiteral("%1 (%2) S %3 1 1 0 -1").arg(pid).arg(name).arg(parent).toUtf8());
        write(folder + QStringLiteral("/cgroup"), cgroup);
        write(folder + QStringLiteral("/cmdline"), cmdline);
    }
    // Replaces the stat line that add() wrote, so it has to come after add() for the same pid,
    // whose folder must already exist.
    void writeStat(int pid, const QByteArray& stat) { write(m_dir.filePath(QString::number(pid)) + "/stat", stat); }
    QString root() const { return m_dir.path(); }

private:
    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    test::TempDir m_dir;
};

const QSet<QString> kBrowsers{QStringLiteral("org.chromium.Chromium"), QStringLiteral("org.mozilla.firefox"),
                              QString::fromLatin1(kMeetBrowserApplication)};

// The predicate handed to attribution: it decides which identifiers may end the walk up the parent
// chain. An identifier it refuses does not count as an answer.
bool recognised(const QString& id)
{
    return isRecognisedMicrophoneHost(id, kBrowsers);
}

// A process is listed when no ancestor already stands for the same application. 101 and 102 vanish
// below 100, and 201 below 200. 110 is also a child of 100, but its --app-id makes it an
// application of its own. The crash handler 103 is no known application even at the top of its
// tree.
TEST(ProcessAttribution, RunningApplicationsAreTheTopsOfTheirProcessTrees)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("chromium"));
    // Arguments in cmdline are separated by NUL bytes, so the length has to be given: built from
    // the plain literal, the array would end after "chromium". Here 9 + 13 + 1 bytes make 23. A
    // changed argument needs a new count.
    proc.add(101, 100, QStringLiteral("chromium"), "0::/x\n", QByteArray("chromium\0--type=zygote\0", 23));
    proc.add(102, 101, QStringLiteral("chromium"), "0::/x\n", QByteArray("chromium\0--type=renderer\0", 25));
    proc.add(103, 1, QStringLiteral("chrome_crashpad_handler"));
    proc.add(110, 100, QStringLiteral("chromium"), "0::/x\n",
             QByteArray("chromium\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 51));
    proc.add(200, 1, QStringLiteral("zoom"));
    proc.add(201, 200, QStringLiteral("zoom"));
    // 301 has no folder, so the walk finds no parent to fold 300 into and 300 counts as a top
    // itself.
    proc.add(300, 301, QStringLiteral("zoom")); // its parent exited
    const QList<ProcessAttribution::ApplicationProcess> expected{
        {100, QStringLiteral("org.chromium.Chromium")},
        {110, QStringLiteral("org.chromium.Chromium.app.kjgfgldnnfoeklkmfkjfagphfepbbdan")},
        {200, QStringLiteral("us.zoom.xos")},
        {300, QStringLiteral("us.zoom.xos")}};
    EXPECT_EQ(ProcessAttribution(proc.root()).runningApplicationProcesses(), expected);
}

TEST(ProcessAttribution, NamesTheApplicationBehindAProcess)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("zoom"));
    proc.add(200, 1, QStringLiteral("chromium"));
    proc.add(201, 200, QStringLiteral("chromium"), "0::/x\n", QByteArray("chromium\0--type=utility\0", 24));
    proc.add(202, 201, QStringLiteral("parecord")); // a helper's child: attributed up the chain
    proc.add(300, 1, QStringLiteral("bwrap"),
             "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.slack.Slack-4711.scope\n");
    proc.add(301, 1, QStringLiteral("launcher"), "0::/user.slice/app.slice/app-gnome-org.mozilla.firefox-99.scope\n");
    // In systemd unit names \x2d is an escaped hyphen, so the identifier reads teams-for-linux,
    // and the part from the @ on belongs to the unit instance. The doubled backslash keeps the C++
    // compiler from decoding the escape first.
    proc.add(302, 1, QStringLiteral("launcher2"), "0::/user.slice/app.slice/app-teams\\x2dfor\\x2dlinux@abc.service\n");
    proc.add(400, 200, QStringLiteral("chromium"), "0::/x\n",
             QByteArray("chromium\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 51));
    // An app-id that does not have the expected form is dropped and the process counts as the
    // plain browser, so text from a command line never becomes part of an identifier unchecked.
    proc.add(401, 1, QStringLiteral("chromium"), "0::/x\n", QByteArray("chromium\0--app-id=../../x\0", 26));
    proc.add(500, 1, QStringLiteral("unknown-tool"));
    proc.add(600, 601, QStringLiteral("loop-a"));
    proc.add(601, 600, QStringLiteral("loop-b")); // reused ids forming a loop end the walk
    proc.add(700, 1, QStringLiteral("weird (name) x"));
    // The command itself contains parentheses, so the parent id is only found by reading on from
    // the last closing one: " S 200" leads to the browser at 200. add() had written parent 1,
    // which would lead nowhere.
    proc.writeStat(700, "700 (weird (name) x) S 200 1 1");
    proc.add(800, 1, QStringLiteral("bad-stat"));
    proc.writeStat(800, "garbage");

    // Takes the fixture's folder in place of /proc, so the processes really running on the test
    // machine have no influence.
    const ProcessAttribution attribution(proc.root());
    const struct {
        int pid;
        const char* expected;
    } cases[] = {
        {100, "us.zoom.xos"},
        {202, "org.chromium.Chromium"},
        {300, "com.tinyspeck.slackmacgap"},
        {301, "org.mozilla.firefox"},
        {302, "com.microsoft.teams2"},
        {400, "org.chromium.Chromium.app.kjgfgldnnfoeklkmfkjfagphfepbbdan"},
        {401, "org.chromium.Chromium"},
        {500, nullptr},
        {600, nullptr},
        {700, "org.chromium.Chromium"}, // parent read past a command with parentheses
        {800, nullptr},
        {999, nullptr}, // exited before the read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        // The two empty arguments are the claims a stream can make about itself. Left empty, they
        // make /proc the only source for these answers.
        const auto found = attribution.attributedBundleIdentifier(c.pid, {}, {}, recognised);
        if (c.expected)
            EXPECT_EQ(found, QString::fromLatin1(c.expected));
        else
            EXPECT_FALSE(found) << found->toStdString();
    }
    // A stream's own claims name it when /proc does not.
    EXPECT_EQ(attribution.attributedBundleIdentifier(500, QStringLiteral("slack"), {}, recognised),
              QStringLiteral("com.tinyspeck.slackmacgap"));
}

// The process number at the end and the .scope suffix are dropped. Since "gnome-" could be a
// launcher's prefix or part of the name, both readings are returned, the longer one first. The
// flatpak prefix is unambiguous and gives a single identifier.
TEST(ProcessAttribution, ScopeNamesFromCgroupLines)
{
    EXPECT_EQ(ProcessAttribution::scopeApplicationIds("0::/app.slice/app-gnome-org.chromium.Chromium-2231.scope\n"),
              (QStringList{"gnome-org.chromium.Chromium", "org.chromium.Chromium"}));
    EXPECT_EQ(ProcessAttribution::scopeApplicationIds("0::/app.slice/app-flatpak-us.zoom.Zoom-3.scope"),
              QStringList{"us.zoom.Zoom"});
    // Three ways to come back empty: a line without the two colons, a line whose path names no
    // unit, and a scope that does not start with "app-".
    EXPECT_TRUE(ProcessAttribution::scopeApplicationIds("no colons\n1:name=systemd\n0::/session-2.scope").isEmpty());
}

TEST(ProcessAttribution, ScopeNamesFromUnusualCgroupLines)
{
    // The rows cover a trailing slash, several hierarchies in one text, a path without a slash and
    // input with nothing in it. With several lines the identifiers follow the order of the lines,
    // and "firefox" is listed once although two lines mention it.
    const struct {
        const char* cgroup;
        QStringList expected;
    } cases[] = {
        {"0::/app.slice/app-gnome-org.chromium.Chromium-2231.scope/\n",
         {"gnome-org.chromium.Chromium", "org.chromium.Chromium"}},
        // A unit that only looks like one gives way to the one above it.
        {"0::/app.slice/app-flatpak-com.slack.Slack-88.scope/app-broken", {"com.slack.Slack"}},
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/app-firefox.scope\n0::/user.slice/"
         "app-gnome-firefox-9.scope\n",
         {"firefox", "gnome-firefox"}},
        {"0::app-direct.service", {"direct"}},
        {"0::/a//b/", {}},
        {"", {}},
        {"::", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessAttribution::scopeApplicationIds(c.cgroup), c.expected) << c.cgroup;
}

// A Scan may reuse what it learned about one process for the next, so its answers are compared
// with single calls that start afresh. Both must agree whatever the order of the questions.
TEST(ProcessAttribution, OneScanAnswersAsSingleCallsAndANewScanSeesAReusedId)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("zoom"));
    proc.add(200, 1, QStringLiteral("chromium"));
    // 201, 202 and 203 form a chain below the browser at 200, and none of these programs is an
    // application itself. Their answer has to come from three, two and one levels up, depending on
    // where the walk starts.
    proc.add(201, 200, QStringLiteral("helper"));
    proc.add(202, 201, QStringLiteral("parecord"));
    proc.add(203, 202, QStringLiteral("parecord"));
    proc.add(300, 1, QStringLiteral("bwrap"),
             "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.slack.Slack-4711.scope\n");
    proc.add(301, 300, QStringLiteral("helper"));
    proc.add(400, 200, QStringLiteral("chromium"), "0::/x\n",
             QByteArray("chromium\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 51));
    proc.add(500, 1, QStringLiteral("unknown-tool"));
    proc.add(600, 601, QStringLiteral("loop-a"));
    proc.add(601, 600, QStringLiteral("loop-b"));
    proc.add(800, 1, QStringLiteral("bad-stat"));
    proc.writeStat(800, "garbage");
    const ProcessAttribution attribution(proc.root());

    // Ancestors met first and met later, twice over, and the stream's claims.
    const QList<int> order{203, 202, 201, 200, 301, 300, 400, 500, 600, 601, 800, 999, 0, 200, 201, 202, 203};
    ProcessAttribution::Scan scan(attribution, recognised);
    // Starting at 203 resolves the whole chain from its deepest member, and the repeats at the end
    // ask again once everything has been met. The loop 600 and 601, the unreadable 800, the absent
    // 999 and pid 0 check that a failed lookup is also answered the same way.
    for (int pid : order) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(scan.attributedBundleIdentifier(pid),
                  attribution.attributedBundleIdentifier(pid, {}, {}, recognised));
    }
    EXPECT_EQ(scan.attributedBundleIdentifier(203), QStringLiteral("org.chromium.Chromium"));
    // 500 was already asked about without a claim and gave no answer. That earlier failure must
    // not hide the claim a stream brings along now.
    EXPECT_EQ(scan.attributedBundleIdentifier(500, QStringLiteral("slack")),
              QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_EQ(scan.attributedBundleIdentifier(0, QStringLiteral("slack")),
              attribution.attributedBundleIdentifier(0, QStringLiteral("slack"), {}, recognised));

    // The browser's helper exits and its id goes to a Zoom helper: the next
    // scan follows the new parent chain.
    QDir(proc.root() + "/201").removeRecursively();
    // The chain is now 203, 202, 201, 100, so the answer changes for 203 although its own folder
    // was not touched. Anything remembered about a process is only good for as long as its
    // ancestors stay the same.
    proc.add(201, 100, QStringLiteral("helper"));
    // A fresh Scan is needed here, since process ids are reused and a scan is meant to cover one
    // moment only.
    ProcessAttribution::Scan next(attribution, recognised);
    EXPECT_EQ(next.attributedBundleIdentifier(203), QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(attribution.attributedBundleIdentifier(203, {}, {}, recognised), QStringLiteral("us.zoom.xos"));
}

// Reading a command line reaches into the process's memory: a scan reads
// it only for programs that could be a web application's browser.
TEST(ProcessAttribution, AScanReadsTheCommandLinesOfKnownProgramsOnly)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("chromium"), "0::/x\n",
             QByteArray("chromium\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 51));
    // Carries the same --app-id as the browser, so only the program name can keep its command line
    // from being read.
    proc.add(200, 1, QStringLiteral("cc1plus"), "0::/x\n",
             QByteArray("cc1plus\0--app-id=kjgfgldnnfoeklkmfkjfagphfepbbdan\0", 50));
    proc.add(300, 1, QStringLiteral("make"));
    // Non-blocking, because the loop below reads until the queue is empty; a blocking descriptor
    // would hang there once the last event had been taken.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    QMap<int, int> folderOf;
    for (const int pid : {100, 200, 300}) {
        const QByteArray path = QFile::encodeName(proc.root() + QStringLiteral("/%1/cmdline").arg(pid));
        // Events carry only the watch descriptor, so the map leads back from it to the pid. The
        // watches are set after the fixture has written its files; otherwise add()'s own opening
        // of cmdline would be counted.
        folderOf.insert(inotify_add_watch(watch, path.constData(), IN_OPEN), pid);
    }

    const QList<ProcessAttribution::ApplicationProcess> expected{
        {100, QStringLiteral("org.chromium.Chromium.app.kjgfgldnnfoeklkmfkjfagphfepbbdan")}};
    EXPECT_EQ(ProcessAttribution(proc.root()).runningApplicationProcesses(), expected);

    QSet<int> opened;
    // The bytes are read through an inotify_event pointer, which requires the buffer to have that
    // type's alignment; a plain char array does not promise it.
    alignas(inotify_event) char buffer[4096];
    // One read can return several events, so the inner loop walks through them. With the queue
    // empty, read returns -1 and the outer loop ends.
    for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            opened.insert(folderOf.value(event->wd));
            // Events vary in size: len counts the name bytes that follow the fixed part, so
            // stepping by sizeof alone could land inside a name.
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    // Comparing the whole set checks both directions: the browser's command line was read, and
    // those of cc1plus and make were not. An event from an unknown descriptor would add pid 0 and
    // fail too.
    EXPECT_EQ(opened, QSet<int>{100});
}

// The identifiers come back sorted and without repeats: the browser with pid 200 stands before the
// call app with pid 100, and the two zoom processes give one entry. The shell is no known
// application and is left out.
TEST(ProcessAttribution, RunningApplications)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("zoom"));
    proc.add(101, 100, QStringLiteral("zoom"));
    proc.add(200, 1, QStringLiteral("firefox-esr"));
    proc.add(300, 1, QStringLiteral("bash"));
    // The real /proc also holds entries whose names are not numbers; this folder checks that they
    // are passed over.
    QDir().mkpath(proc.root() + "/self");
    EXPECT_EQ(ProcessAttribution(proc.root()).runningBundleIdentifiers(),
              (QStringList{"org.mozilla.firefox", "us.zoom.xos"}));
}

TEST(BrowserList, DesktopEntriesThatOpenHttps)
{
    test::TempDir folder;
    const auto entry = [&](const QString& id, const QByteArray& mime) {
        QFile file(folder.filePath(id + ".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nMimeType=" + mime + "\n");
    };
    entry(QStringLiteral("firefox-esr"), "text/html;x-scheme-handler/http;x-scheme-handler/https;");
    entry(QStringLiteral("chromium"), "x-scheme-handler/https");
    entry(QStringLiteral("zoom"), "x-scheme-handler/zoommtg;x-scheme-handler/https;"); // a call app, not a browser
    // It handles https like the others, but has no known bundle identifier, so it cannot enter the
    // set.
    entry(QStringLiteral("some-unknown-browser"), "x-scheme-handler/https;");
    entry(QStringLiteral("libreoffice-writer"), "application/vnd.oasis.opendocument.text;");
    const QStringList handlers =
        DesktopFileApplications({folder.path()}).applicationsHandling(QStringLiteral("x-scheme-handler/https"));
    // Handling https is necessary but not sufficient: the desktop ids are translated to bundle
    // identifiers, and only those of known browsers remain. That is how firefox-esr turns into
    // org.mozilla.firefox.
    EXPECT_EQ(browserBundleIdentifiers(handlers, QStringLiteral("com.brasquelin.velmorandine")),
              (QSet<QString>{"org.mozilla.firefox", "org.chromium.Chromium"}));
}

class ScriptedClients final : public AudioClients {
public:
    // What the following calls of streams() return, until a test assigns something else. No value
    // stands for a listing that failed, which differs from an empty vector, a listing without
    // streams.
    std::optional<std::vector<AudioClientStream>> next;
    int calls = 0;
    std::optional<std::vector<AudioClientStream>> streams() override
    {
        ++calls;
        return next;
    }
    // The listener is dropped because the tests call read() themselves and never rely on a change
    // notification.
    void setChangeListener(std::function<void()>) override {}
};

AudioClientStream recording(uint32_t index, int64_t pid, bool corked = false)
{
    AudioClientStream stream;
    stream.index = index;
    stream.direction = AudioClientStream::Direction::recording;
    stream.processID = pid;
    stream.corked = corked;
    return stream;
}

// The streams differ in one respect each: 2 belongs to the reader's own process, 3 is paused and 9
// plays instead of recording. Only 1 and 2 come out as users.
TEST(MicrophoneUseReader, AttributesEachStreamOnceAndForgetsStreamsThatGo)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("zoom"));
    const ProcessAttribution attribution(proc.root());
    ScriptedClients clients;
    // 42 is the reader's own process id. The fixture has no process 42, so stream 2 can only get
    // its name from the identifier passed here.
    MicrophoneUseReader reader(clients, attribution, 42, QStringLiteral("com.brasquelin.velmorandine"));

    AudioClientStream playback = recording(9, 100);
    playback.direction = AudioClientStream::Direction::playback;
    clients.next = std::vector{recording(1, 100), recording(2, 42), recording(3, 100, true), playback};
    auto users = reader.read(recognised);
    ASSERT_TRUE(users);
    EXPECT_EQ(*users, (std::vector<MicrophoneUser>{{1, QStringLiteral("us.zoom.xos")},
                                                   {2, QStringLiteral("com.brasquelin.velmorandine")}}));
    EXPECT_EQ(reader.cachedStreamCount(), 3); // the paused stream keeps its attribution

    // The cache answers even once the process has gone from /proc.
    QDir(proc.root() + "/100").removeRecursively();
    // Streams 2 and 3 are missing from this listing, so their cache entries go and the count falls
    // from 3 to 1. Without that, a later stream with a reused index would inherit the old
    // attribution.
    clients.next = std::vector{recording(1, 100)};
    users = reader.read(recognised);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->front().bundleIdentifier, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(reader.cachedStreamCount(), 1);

    // A failed listing is passed on as no value, so callers can tell it from a microphone nobody
    // uses.
    clients.next = std::nullopt;
    EXPECT_FALSE(reader.read(recognised));
}

TEST(MicrophoneHostScan, BuildsTheHostTable)
{
    const QString own = QStringLiteral("com.brasquelin.velmorandine");
    const QStringList running{QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.chromium.Chromium"),
                              QStringLiteral("com.spotify.client")};
    // Supplies the arguments that stay the same, so each step below shows only its users, the
    // confirmed call and the released hosts.
    const auto scan = [&](std::vector<MicrophoneUser> users, std::optional<MicrophoneScanCandidate> candidate = {},
                          QSet<QString> released = {}) {
        return scanMicrophoneHosts(
            users, kBrowsers, own, [&] { return running; }, candidate, released);
    };

    // A Zoom capture helper stands for Zoom; a browser helper for its browser.
    auto result = scan({{1, QStringLiteral("us.zoom.caphost")},
                        {2, QStringLiteral("org.mozilla.firefox.helper")},
                        {3, own},
                        {4, own + ".helper"}});
    // The value in the map tells whether the host is a browser. The application's own streams, 3
    // and 4, produce no host and do not count as unexplained either.
    EXPECT_EQ(result.hosts, (QMap<QString, bool>{{"us.zoom.xos", false}, {"org.mozilla.firefox", true}}));
    EXPECT_EQ(result.microphoneHosts, (QSet<QString>{"us.zoom.xos", "org.mozilla.firefox"}));
    EXPECT_TRUE(result.unattributedUsers.isEmpty());

    // An unexplained user makes every running browser a host, not a microphone host.
    result = scan({{7, std::nullopt}, {8, QStringLiteral("org.example.recorder")}});
    // There are two kinds of unexplained user: one without an identifier, labelled by its number,
    // and one whose identifier is not a recognised host. The music player is running too, but only
    // browsers are added on suspicion.
    EXPECT_EQ(result.unattributedUsers, (QSet<QString>{"process 7", "org.example.recorder"}));
    EXPECT_EQ(result.hosts, (QMap<QString, bool>{{"org.mozilla.firefox", true}, {"org.chromium.Chromium", true}}));
    EXPECT_TRUE(result.microphoneHosts.isEmpty());

    // The confirmed call and hosts released during a recording stay watched.
    result = scan({}, MicrophoneScanCandidate{QStringLiteral("us.zoom.xos"), false},
                  {QStringLiteral("org.chromium.Chromium")});
    // Nobody uses the microphone here, so both entries come from the arguments: the candidate
    // brings its browser flag along, while the released host gets its flag from the browser set.
    EXPECT_EQ(result.hosts, (QMap<QString, bool>{{"us.zoom.xos", false}, {"org.chromium.Chromium", true}}));
    // Being kept in the table is not the same as holding the microphone. The flag turns true only
    // in the next scan, where a user with the candidate's identifier is present.
    EXPECT_FALSE(result.confirmedCandidateHeldMic);
    result = scan({{1, QStringLiteral("us.zoom.xos")}}, MicrophoneScanCandidate{QStringLiteral("us.zoom.xos"), false});
    EXPECT_TRUE(result.confirmedCandidateHeldMic);

    // Two browsers are running, yet without an unexplained user none of them becomes a host.
    EXPECT_TRUE(scan({}).hosts.isEmpty());
}

TEST(ProcessAttribution, RunningApplicationsAreReadFromProcAtMostOncePerPeriod)
{
    FixtureProc proc;
    proc.add(100, 1, QStringLiteral("zoom"));
    const ProcessAttribution attribution(proc.root());
    const auto throttled = throttledRunningBundleIdentifiers(attribution, 3600);
    // A period of 0 makes each call read again. The two functions share one attribution but not
    // their readings, so fresh() sees the new browser while throttled() still returns its first
    // list.
    const auto fresh = throttledRunningBundleIdentifiers(attribution, 0);
    EXPECT_EQ(throttled(), QStringList{QStringLiteral("us.zoom.xos")});

    // A browser starts: the throttled list keeps its reading until the period is over.
    proc.add(200, 1, QStringLiteral("firefox-esr"));
    EXPECT_EQ(throttled(), QStringList{QStringLiteral("us.zoom.xos")});
    EXPECT_EQ(fresh(), (QStringList{QStringLiteral("org.mozilla.firefox"), QStringLiteral("us.zoom.xos")}));
}

} // namespace
} // namespace velm
