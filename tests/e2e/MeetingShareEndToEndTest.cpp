// The share sheet of a saved meeting in the real running application, on a
// composited desktop: Settings → Meetings → the meeting's row opens its
// review window, whose Share button shows the sheet around the note card.
// With an account key in the desktop's keychain the link is made by a
// loopback share server, copied to the X clipboard and stored in the
// meeting's meta.json, and a change of who may view it reaches the server.
// Without a key the sheet says a link needs a signed-in account and
// nothing is sent.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace velm;
using namespace velm::test;

namespace {

// Drives the running application through its accessibility tree and real X input, then checks what
// came out at the far end: the requests a loopback server got, the clipboard, meta.json, or a file
// dropped on another program. Each test calls start(), which puts the settings, the meeting and
// the optional key in place before the application launches, and then openShareSheet(), which
// leaves the sheet's node in `sheet`. Later lookups search under that node, so they depend on both
// calls in that order. Waiting is done by polling, since the application and its helpers are
// separate processes.
const QString kShareReview = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
const QString kTitle = QStringLiteral("Budget planning");
const QString kNotes = QStringLiteral("## Decisions\n- The budget closes on Friday.");
const QString kOrganization = QStringLiteral("Acme");
const QString kShareId = QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b");
// Built from kShareId, so it has to stay below it: constants in one source file are initialised in
// the order they are defined. The update route in ShareServer matches the same id.
const QString kShareURL = QStringLiteral("https://app.velmorandine.example/share/") + kShareId;

/// The product's share API on the loopback interface: the organisation's
/// policy, one created link and its updates. Keeps every share request.
class ShareServer {
public:
    // The handler is in place before listen() can let a request in. It captures `this`, so the
    // object has to stay where it was built.
    ShareServer()
    {
        m_server.setHandler([this](const LoopbackHttpServer::Request& request) { return answer(request); });
    }
    bool listen() { return m_server.listen(); }
    QUrl url() const { return m_server.url(); }

    // A reference to the live list, which grows as requests are answered: what last() returns can
    // change across a wait.
    const QList<LoopbackHttpServer::Request>& shareRequests() const { return m_share; }
    // Counts by method alone. Requests are kept before their route is tried, so a PATCH for a
    // foreign share id is answered 404 and still counts here.
    int count(const QByteArray& method) const
    {
        return int(std::count_if(m_share.cbegin(), m_share.cend(),
                                 [&](const LoopbackHttpServer::Request& r) { return r.method == method; }));
    }
    // Reads the server's own request list instead of m_share, so calls outside the share routes
    // can show up in a failure message too. The three values go into one arg() call because
    // chained calls would take a "%2" inside a path or body for a placeholder.
    QString describe() const
    {
        QString lines;
        for (const LoopbackHttpServer::Request& request : m_server.requests())
            lines += QStringLiteral("%1 %2 %3\n")
                         .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path),
                              QString::fromUtf8(request.body.left(300)));
        return lines;
    }

private:
    // Routes by method and by how the path ends, so whatever prefix the application puts before
    // /meetings/share does not matter.
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request)
    {
        // The query is cut off first, as the endings compared below would not match a path that
        // still carries one.
        const QByteArray path = request.path.split('?').first();
        if (!path.contains("/meetings/share"))
            return LoopbackHttpServer::json(R"({"error":"not found"})", 404);
        // Kept before the routes are told apart, so the signed-out test's empty list also rules
        // out a policy lookup or a request to an unknown share route.
        m_share.append(request);
        if (request.method == "GET" && path.endsWith("/meetings/share/policy")) {
            // The organisation's name comes back to the test in the sheet's wording: the
            // restricted choice is expected to read "Everyone at Acme".
            const QJsonObject policy{
                {QStringLiteral("policy"), QStringLiteral("public")},
                {QStringLiteral("organization"),
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("o1")}, {QStringLiteral("name"), kOrganization}}}};
            return LoopbackHttpServer::json(QJsonDocument(policy).toJson(QJsonDocument::Compact));
        }
        if (request.method == "POST" && path.endsWith("/meetings/share")) {
            const QJsonObject link{{QStringLiteral("id"), kShareId},
                                   {QStringLiteral("url"), kShareURL},
                                   {QStringLiteral("expiresAt"), QStringLiteral("2099-01-01T00:00:00.000Z")},
                                   {QStringLiteral("access"), QStringLiteral("public")}};
            return LoopbackHttpServer::json(QJsonDocument(link).toJson(QJsonDocument::Compact), 201);
        }
        if (request.method == "PATCH" && path.endsWith(QStringLiteral("/meetings/share/%1").arg(kShareId).toUtf8())) {
            // The answer echoes the access that was asked for. A body that is not JSON, or has no
            // access, gives an undefined value, which QJsonObject does not store, so the answer is
            // then an empty object.
            const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
            const QJsonObject answer{{QStringLiteral("access"), asked.value(QStringLiteral("access"))}};
            return LoopbackHttpServer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        }
        return LoopbackHttpServer::json(R"({"error":"not found"})", 404);
    }

    LoopbackHttpServer m_server;
    QList<LoopbackHttpServer::Request> m_share;
};

/// One saved meeting with notes: its folder and its row, written before the application starts.
QString seedMeeting(const DictationDesktop& desktop)
{
    // Returns an empty string on success and the reason otherwise, the convention start() checks
    // for its other steps as well. The database and the recordings lie under different roots, and
    // both folders must exist before anything is written.
    const QString databaseFolder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine/database"));
    const QString recordings = QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings"));
    if (!QDir().mkpath(databaseFolder) || !QDir().mkpath(recordings))
        return QStringLiteral("cannot make the data folders");
    // Local to this function, so it is gone before start() launches the application on the same
    // database file.
    DatabaseManager database(QDir(databaseFolder).filePath(QString::fromLatin1(DatabaseManager::kFileName)));
    if (!database.open())
        return QStringLiteral("the database did not open: ") + database.openError();
    // One moment serves for both the metadata's date and the folder's name, which is its whole
    // seconds since the epoch. The table row below takes that folder name, and this ties the row
    // to the files on disk.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-600);
    const QString folder = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch()));
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(when);
    metadata.title = kTitle;
    metadata.rawResult = QStringLiteral("We talked about the budget.");
    metadata.result = metadata.rawResult;
    metadata.llmResult = kNotes;
    // In milliseconds: 45 * 60 * 1000 is 2,700,000, a meeting of 45 minutes.
    metadata.duration = 45 * 60 * 1000;
    metadata.modeName = QStringLiteral("Meeting");
    metadata.kind = recordingKindFromText(RecordingKindText::meeting);
    RecordingMetadataWriter().write(folder, metadata);
    std::vector<RecordingTable> rows{metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false)};
    // The lambda moves `rows` out, so it can do its work only once. The one row has to be reported
    // as written; another count becomes the error text.
    const qint64 written = database.queue()->write(
        [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    return written == 1 ? QString() : QStringLiteral("%1 meetings written").arg(written);
}

// The fixture has no SetUp(): whether an account key exists must be settled before the application
// launches, so each test calls start() with its own choice.
class MeetingShareEndToEndTest : public ::testing::Test {
protected:
    /// The desktop with a compositor, the meeting, the share server as the
    /// product's API, and (when `signedIn`) an account key in the keychain.
    void start(bool signedIn)
    {
        // The server listens first because its URL goes into the settings file further down.
        ASSERT_TRUE(server.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, 9);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = seedMeeting(desktop);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        {
            // The settings must be on disk before the application reads them. sync() forces the
            // write, status() then tells whether it failed, and the block ends the object's life
            // before the launch.
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("apiBaseURL"), server.url().toString(QUrl::StripTrailingSlash));
            defaults.sync();
            ASSERT_EQ(defaults.status(), QSettings::NoError);
        }
        // The keychain runs in both cases, so the signed-out tests meet a working keychain without
        // an account key in it, not a missing keychain.
        error = desktop.startKeyring();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        if (signedIn) {
            QByteArray output;
            // A separate helper program stores the key inside the test desktop, and its exit code
            // must be 0 before the application may start; otherwise a signed-in test would run
            // signed out.
            ASSERT_EQ(desktop.run(QStringLiteral(VELM_E2E_STORE_SECRET),
                                  {QStringLiteral("velmorandine"), QStringLiteral("accountKey"),
                                   QStringLiteral("e2e-account-key")},
                                  &output, 20000),
                      0)
                << "the account key did not reach the keychain: " << output.toStdString();
        }
        // Comes before the launch, so the application finds a composited screen from its first
        // window on.
        startCompositor();

        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        road = std::make_unique<MeetingWindowRoad>(desktop, *app);
        error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }

    void startCompositor()
    {
        // Looked up on the test's own PATH, while the process gets the desktop's environment below
        // and so runs on the test display. It is started in a group of its own, which TearDown()
        // ends as a whole.
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        ASSERT_FALSE(xcompmgr.isEmpty()) << "xcompmgr is not installed (scripts/install-deps)";
        compositor = std::make_unique<QProcess>();
        compositor->setProcessEnvironment(desktop.environment());
        compositor->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("xcompmgr.log")));
        ASSERT_TRUE(startInOwnGroup(*compositor, xcompmgr, {}));
        // A compositing manager owns the screen's manager selection once it runs.
        Display* display = XOpenDisplay(desktop.display().toLocal8Bit().constData());
        ASSERT_TRUE(display) << "the test display did not open";
        const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
        // The S0 in the selection's name stands for screen 0. The owner is polled because a
        // started process has not necessarily claimed the selection yet.
        const bool composited = waitUntil([&] { return XGetSelectionOwner(display, selection) != None; }, 10000);
        // Closed before the result is asserted, since a failed ASSERT returns at once and would
        // leave the connection open.
        XCloseDisplay(display);
        ASSERT_TRUE(composited) << "the compositor did not come up";
    }

    void TearDown() override
    {
        // Taken down in reverse order of the start: the road was built on the running application
        // and goes first, and the compositor outlasts the application. GoogleTest also calls this
        // after a fatal failure in the test body, so either process may not exist yet.
        road.reset();
        if (app)
            app->stop();
        if (compositor)
            endGroup(*compositor, 500);
    }

    std::string diagnosis() const
    {
        // Usable at any point of a test: before the application exists its part is empty, and
        // later only the last 4000 characters of its log are taken.
        return ("share server:\n" + server.describe() + "application log:\n" +
                (app ? app->log().right(4000) : QString()))
            .toStdString();
    }

    /// The meeting's meta.json.
    QJsonObject meetingMeta() const
    {
        // Returns from the first folder, which is enough because one meeting is seeded. It reads
        // the disk anew at each call, so it can be polled; a missing folder or a file that does
        // not parse gives an empty object, and the caller's wait goes on.
        for (const RecordingFolder& folder : findRecordingFolders(userDataFolder(desktop)))
            return QJsonDocument::fromJson(folder.metaText.toUtf8()).object();
        return {};
    }

    /// What the X clipboard holds, read by another program.
    QString clipboard() const
    {
        // In X the program that owns a selection hands it out on request, so a read by xclip shows
        // that the application really serves the link to others. A failed run, as when nobody owns
        // the clipboard, counts as empty text.
        QByteArray output;
        if (desktop.run(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, &output,
                        5000) != 0)
            return {};
        return QString::fromUtf8(output);
    }

    /// Opens the meeting's review window from its row and its share sheet from Share.
    void openShareSheet()
    {
        AtspiClient& a = road->accessibility();
        std::optional<AtspiNode> row;
        waitUntil(
            [&] {
                // The title may sit in the name or the description. Asking for an action as well
                // leaves out plain labels that carry the same title but cannot be opened.
                row = a.find(*road->application(), [&](const AtspiNode& node) {
                    return (a.name(node).contains(kTitle) || a.description(node).contains(kTitle)) &&
                           a.hasState(node, AtspiClient::State::showing) && !a.actionNames(node).isEmpty();
                });
                return row.has_value();
            },
            20000);
        ASSERT_TRUE(row) << "the meeting is not a row of the Meetings page; shown:\n"
                         << road->shownElements().toStdString() << diagnosis();
        // press() is tried only when click() reports failure, so a click that worked is not
        // followed by a second activation.
        ASSERT_TRUE(road->click(*row) || road->press(*row));
        ASSERT_TRUE(waitUntil([&] { return road->window(kShareReview).has_value(); }, 20000))
            << "the row opened no review window\n"
            << diagnosis();
        const auto share = road->shown(QStringLiteral("Share summary"), true, 20000, road->window(kShareReview));
        ASSERT_TRUE(share) << "the review window has no Share button; shown:\n"
                           << road->shownElements(road->window(kShareReview)).toStdString() << diagnosis();
        ASSERT_TRUE(road->click(*share) || road->press(*share));
        // Kept for the rest of the test. Searching under this node keeps the review window's other
        // elements out of the later lookups.
        sheet = road->shown(QStringLiteral("Share"), false, 10000, road->window(kShareReview));
        ASSERT_TRUE(sheet) << "Share showed no sheet; shown:\n"
                           << road->shownElements(road->window(kShareReview)).toStdString() << diagnosis();
    }

    /// The sheet's link button, whatever it says.
    std::optional<AtspiNode> linkButton(const std::function<bool(const QString&)>& says, int timeoutMs)
    {
        // Needs openShareSheet() to have run, as `sheet` is empty until then. The caller passes a
        // test for the name because the button's text changes with the link's state.
        return road->shownWhere(says, true, timeoutMs, sheet);
    }

    // Members are destroyed in reverse order, so the road goes before the application it refers
    // to, and the desktop and the server go last.
    ShareServer server;
    DictationDesktop desktop;
    std::unique_ptr<QProcess> compositor;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
    std::optional<AtspiNode> sheet;
};

} // namespace

TEST_F(MeetingShareEndToEndTest, TheLinkIsMadeCopiedStoredAndItsAccessReachesTheServer)
{
    start(true);
    openShareSheet();

    // The link: made by the server, on the clipboard and in meta.json.
    const auto create =
        linkButton([](const QString& name) { return name == QStringLiteral("Click to create link"); }, 20000);
    ASSERT_TRUE(create) << "the sheet offers no link to create; shown:\n"
                        << road->shownElements(sheet).toStdString() << diagnosis();
    ASSERT_TRUE(road->press(*create));
    // Exactly one: if a single press sent two requests, the count would pass 1 and the wait would
    // run out.
    ASSERT_TRUE(waitUntil([&] { return server.count("POST") == 1; }, 20000)) << "no link was asked for\n"
                                                                             << diagnosis();
    // Two names are accepted because the button may already report the copy by the time it is
    // looked at.
    const auto copy = linkButton(
        [](const QString& name) {
            return name == QStringLiteral("Copy share link") || name == QStringLiteral("Link copied");
        },
        20000);
    ASSERT_TRUE(copy) << "the sheet shows no link; shown:\n" << road->shownElements(sheet).toStdString() << diagnosis();
    // Made, the link is copied at once; otherwise the button copies it.
    if (clipboard().trimmed() != kShareURL) {
        ASSERT_TRUE(road->press(*copy));
    }
    EXPECT_TRUE(waitUntil([&] { return clipboard().trimmed() == kShareURL; }, 10000))
        << "the clipboard holds \"" << clipboard().toStdString() << "\"";
    QJsonObject meta;
    EXPECT_TRUE(waitUntil(
        [&] {
            // Read again on each look, since the file is written by another process. The URL is
            // searched in the whole document, so the check does not depend on the field that holds
            // it; Qt writes slashes in JSON unescaped, so the URL appears as it is.
            meta = meetingMeta();
            return QJsonDocument(meta).toJson().contains(kShareURL.toUtf8());
        },
        10000))
        << "meta.json does not hold the link: " << QJsonDocument(meta).toJson().left(3000).toStdString();
    // Takes the newest share request for the one that made the link, so this has to be read before
    // the access is changed below.
    const QJsonObject created = QJsonDocument::fromJson(server.shareRequests().last().body).object();
    EXPECT_EQ(created.value(QStringLiteral("meetingTitle")).toString(), kTitle);
    EXPECT_TRUE(created.value(QStringLiteral("summary")).toString().contains(QStringLiteral("closes on Friday")));

    // Who may view it: the other of the two choices, told to the server.
    const QString createdAccess = created.value(QStringLiteral("access")).toString();
    const QString everyone = QStringLiteral("Everyone at ") + kOrganization;
    const QString anyone = QStringLiteral("Anyone with the link");
    // The test picks whichever choice is not set yet. A link created as "authenticated" shows
    // "Everyone at Acme", so "Anyone with the link" is chosen and "public" must reach the server;
    // a link created with another value goes the opposite way.
    const bool toPublic = createdAccess == QStringLiteral("authenticated");
    const QString choice = toPublic ? anyone : everyone;
    const auto access = road->shownWhere(
        [](const QString& name) { return name.startsWith(QStringLiteral("Who can view: ")); }, true, 10000, sheet);
    ASSERT_TRUE(access) << "the sheet has no access choice; shown:\n" << road->shownElements(sheet).toStdString();
    AtspiClient& a = road->accessibility();
    EXPECT_EQ(a.name(*access), QStringLiteral("Who can view: ") + (toPublic ? everyone : anyone))
        << "the sheet does not show the access the link was made with";
    ASSERT_TRUE(road->press(*access));
    std::optional<AtspiNode> option;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Searched in the whole application instead of the sheet, as a list of choices can
            // open in a window of its own. The exact name keeps out the access button, whose name
            // starts with "Who can view: ".
            option = a.find(*road->application(), [&](const AtspiNode& node) {
                return a.name(node) == choice && !a.actionNames(node).isEmpty() &&
                       a.hasState(node, AtspiClient::State::showing);
            });
            return option.has_value();
        },
        10000))
        << "the access choice offers no \"" << choice.toStdString() << "\"; shown:\n"
        << road->shownElements().toStdString();
    // first() needs a non-empty list, which the search above has made sure of.
    ASSERT_TRUE(a.doAction(*option, a.actionNames(*option).first()));
    ASSERT_TRUE(waitUntil([&] { return server.count("PATCH") >= 1; }, 20000)) << "the change never reached the server\n"
                                                                              << diagnosis();
    const QJsonObject changed = QJsonDocument::fromJson(server.shareRequests().last().body).object();
    EXPECT_EQ(changed.value(QStringLiteral("access")).toString(),
              toPublic ? QStringLiteral("public") : QStringLiteral("authenticated"))
        << diagnosis();
    // Checked after the server's answer is due: the server echoes the asked access, so the sheet
    // should settle on the new choice.
    EXPECT_TRUE(road->shown(QStringLiteral("Who can view: ") + choice, false, 10000, sheet))
        << "the sheet does not show the new access; shown:\n"
        << road->shownElements(sheet).toStdString();
}

TEST_F(MeetingShareEndToEndTest, WithoutAnAccountTheSheetAsksForOneAndSendsNothing)
{
    start(false);
    openShareSheet();
    const QString signIn = QStringLiteral("Share links need a signed-in account.");
    const auto says = [&](int timeoutMs) {
        return road->shownWhere([&](const QString& name) { return name == signIn; }, false, timeoutMs, sheet);
    };
    const auto button = says(20000);
    ASSERT_TRUE(button) << "the sheet does not say a link needs an account; shown:\n"
                        << road->shownElements(sheet).toStdString() << diagnosis();
    // Pressed, it still asks for the account instead of making a link.
    road->press(*button);
    // The note card still shows: the note can leave the application without a link.
    EXPECT_TRUE(road->shownWhere([](const QString& name) { return name.endsWith(QStringLiteral(", draggable note")); },
                                 false, 10000, sheet))
        << "the sheet shows no note card; shown:\n"
        << road->shownElements(sheet).toStdString();
    EXPECT_TRUE(says(10000)) << "the sheet stopped saying a link needs an account";
    // Comes after the press and the lookups, so a request set off by opening the sheet or pressing
    // the button has had time to arrive.
    EXPECT_TRUE(server.shareRequests().isEmpty()) << "the share server was asked:\n" << server.describe().toStdString();
}

TEST_F(MeetingShareEndToEndTest, ADestinationPopsTheNoteOutAndItsDragDeliversTheMarkdownFile)
{
    // The destination: an application registered by its desktop entry under a known app's name.
    const QString report = QDir(desktop.root()).filePath(QStringLiteral("drops.txt"));
    const QString applications = QDir(desktop.dataHome()).filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(QDir(applications).filePath(QStringLiteral("slack.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // %1 is the program that takes the drop and %2 the report file it gets as its argument. The
    // entry is closed, and so flushed to disk, before start() launches the application.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Slack\nExec=%1 %2\n")
                    .arg(QStringLiteral(VELM_E2E_DROP_APP), report)
                    .toUtf8());
    entry.close();
    // Opens the report anew each time, as another process writes it. A file that does not exist
    // yet reads as empty, so the waits below simply go on.
    const auto reported = [&] {
        QFile file(report);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    start(false);
    openShareSheet();
    const auto slack = road->shown(QStringLiteral("Open Slack with a draggable note"), true, 10000, sheet);
    ASSERT_TRUE(slack) << "the sheet offers no Slack; shown:\n" << road->shownElements(sheet).toStdString();
    ASSERT_TRUE(road->press(*slack));

    // The application opens, and the note floats in a panel of its own.
    const WindowWatcher dropWindow(desktop, QStringLiteral("Note drop"));
    ASSERT_TRUE(dropWindow.waitViewable(true, 20000)) << "the destination never opened\n" << diagnosis();
    AtspiClient& a = road->accessibility();
    const QString cardName = kTitle + QStringLiteral(", draggable note");
    std::optional<AtspiNode> floating;
    ASSERT_TRUE(waitUntil(
        [&] {
            floating.reset();
            for (const AtspiNode& window : a.children(*road->application())) {
                // The review window is passed over because its sheet holds a card of the same
                // name; only a card in another showing window proves that the note popped out.
                if (a.name(window) == kShareReview || !a.hasState(window, AtspiClient::State::showing))
                    continue;
                floating = a.find(window, [&](const AtspiNode& node) {
                    return a.name(node) == cardName && a.hasState(node, AtspiClient::State::showing);
                });
                if (floating)
                    return true;
            }
            return false;
        },
        15000))
        << "no floating note panel appeared; shown:\n"
        << road->shownElements().toStdString() << diagnosis();

    // The destination's window goes where the panel is not.
    QByteArray output;
    ASSERT_EQ(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}, &output, 5000), 0);
    const QStringList screen = QString::fromUtf8(output).simplified().split(QLatin1Char(' '));
    ASSERT_EQ(screen.size(), 2) << output.toStdString();
    const QRect card = a.screenExtents(*floating);
    ASSERT_FALSE(card.isEmpty());
    const int screenWidth = screen.at(0).toInt(), screenHeight = screen.at(1).toInt();
    // Picks the quarter of the screen opposite the card. On a 1280 by 800 screen with the card's
    // centre at (900, 200), x becomes 20 and y becomes 800 - 340 = 460, and the drop point below
    // is then (200, 630).
    const QPoint corner(card.center().x() < screenWidth / 2 ? screenWidth - 400 : 20,
                        card.center().y() < screenHeight / 2 ? screenHeight - 340 : 20);
    // The pattern is anchored at both ends, so a window whose title merely contains these words is
    // not moved.
    ASSERT_EQ(desktop.run(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Note drop$"),
                           QStringLiteral("windowmove"), QString::number(corner.x()), QString::number(corner.y())},
                          &output, 10000),
              0)
        << output.toStdString();
    const QPoint target = corner + QPoint(180, 170);

    // The card, pressed and dragged over the window, drops there.
    const QPoint from = card.center();
    ASSERT_TRUE(road->keys().moveTo(from));
    ASSERT_TRUE(road->keys().button(1, true));
    int step = 0, wiggles = 0;
    constexpr int kSteps = 40;
    const bool entered = waitUntil(
        [&] {
            // Each look moves the pointer on; over the window it keeps moving a
            // pixel either way, so the drag keeps hearing of it.
            step = std::min(step + 1, kSteps);
            // While the pointer travels this is zero. At the last step the counter gives 1, 0, 1,
            // 0 in turn, so the position differs from one look to the next.
            const QPoint wiggle(step == kSteps ? (++wiggles % 2) : 0, 0);
            // Multiplies before dividing to keep whole pixels from being lost at each step. From
            // (900, 200) to (200, 630), step 20 of 40 gives (550, 415).
            const QPoint at = from + (target - from) * step / kSteps + wiggle;
            road->keys().moveTo(at);
            return reported().contains("enter");
        },
        20000);
    // The release is the drop itself. It stands before the assertion, so the button is also let go
    // when the drag never reached the window.
    road->keys().button(1, false);
    ASSERT_TRUE(entered) << "the drag never came over the destination's window\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return reported().contains("file "); }, 15000))
        << "the destination received no file: " << reported().toStdString() << "\n"
        << diagnosis();
    QString received, name;
    // A delivered file is one line: the word "file", then the name and the contents in base64.
    // Base64 has neither spaces nor, as encoded by Qt, line breaks, so both splits hold even for
    // text of several lines. With several such lines the last one counts.
    for (const QByteArray& line : reported().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts.at(0) == "file") {
            name = QString::fromUtf8(QByteArray::fromBase64(parts.at(1)));
            received = QString::fromUtf8(QByteArray::fromBase64(parts.at(2)));
        }
    }
    EXPECT_TRUE(name.endsWith(QStringLiteral(".md"))) << name.toStdString();
    EXPECT_TRUE(received.contains(QStringLiteral("The budget closes on Friday."))) << received.toStdString();
}
