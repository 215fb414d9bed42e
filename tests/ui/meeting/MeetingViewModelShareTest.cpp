/*
 * Checks that edits to a meeting with a published link reach the share service, and how often. The
 * model hands its edits to a real MeetingShareService, which talks over HTTP to a loopback server
 * whose requests the tests inspect. Two kinds of time are involved: m_shareClock moves the
 * publishing delay by hand, while the requests themselves take real time and are waited for. A
 * test therefore advances the clock first, then waits for the request and for the update to
 * settle.
 */
#include "MeetingViewModelFixture.h"

#include "../../meeting/share/ShareTestSupport.h"
#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/share/MeetingShareService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/UtcZone.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velm::test {
namespace {

const QUuid kShareId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

/// A saved meeting whose notes are published, a share service against a
/// loopback peer, and a model whose edits follow.
class MeetingViewModelShareTest : public MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        MeetingViewModelFixture::SetUp();
        ASSERT_TRUE(m_server.listen());
        // Trailing slashes are cut because the routes begin with one; a doubled slash would not
        // match the path set up by route().
        QString base = m_server.url(QString()).toString();
        while (base.endsWith(u'/'))
            base.chop(1);
        m_defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), base);
        ASSERT_TRUE(waitForValue(m_vault.setString(QStringLiteral("account-key"), VaultItemKind::accountKey)));
        // The service's clock is fixed one day before the time held in the link below, so the
        // result does not depend on the day the test runs.
        m_service.setClock([] { return QDateTime(QDate(2026, 12, 19), QTime(12, 0), utcZone()); });

        auto metadata = meetingMetadata();
        metadata.summaryShare =
            MeetingShareLink{kShareId, QStringLiteral("https://app.velmorandine.example/share/") + sharePath(),
                             QStringLiteral("2026-12-20T12:00:00Z"), QStringLiteral("public")};
        // The last entry is called when the shared content is put together; counting its calls
        // shows how much work the edits cause.
        m_model = std::make_unique<MeetingViewModel>(
            false, false, manualTiming(),
            MeetingViewModelServices{&m_history, &m_center, nullptr, &m_service, nullptr, nullptr, {},
                                     [this] { ++m_contentBuilds; }});
        m_model->loadReviewRecording(saveMeeting(metadata));
    }
    // Used both in the stored link and in the route, so that the update goes to the path on which
    // the server answers.
    static QString sharePath() { return kShareId.toString(QUuid::WithoutBraces).toLower(); }
    QByteArray updatePath() const { return "/meetings/share/" + sharePath().toUtf8(); }
    bool updatesSettled()
    {
        return waitUntil([&] { return !m_service.hasUpdateInFlight(kShareId); });
    }

    // Members are built in this order and the later ones take references to the earlier ones, so a
    // member must stay below what it is given.
    LoopbackHttpServer m_server;
    HttpClient m_http;
    InMemorySecureStore m_secureStore;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager m_api{m_http, m_secureStore, m_defaults, {QStringLiteral("device-123"), QStringLiteral("1.4.2"), {}}};
    Vault m_vault{m_secureStore, m_defaults};
    AccountManager m_account{m_http, m_api, m_vault, m_defaults, QStringLiteral("device-123")};
    ManualShareScheduler m_shareClock;
    int m_contentBuilds = 0;
    MeetingShareService m_service{m_http, m_api, m_account, m_vault, m_defaults, m_shareClock};
};

TEST_F(MeetingViewModelShareTest, ThreeQuickEditsPublishOnceWithTheLastContent)
{
    m_server.route(updatePath(), LoopbackHttpServer::json("{}"));
    for (const char* body : {"- one", "- one two", "- one two three"}) {
        m_model->setSummaryBody(QString::fromLatin1(body));
        m_shareClock.advance(0.3);
    }
    // This must not restart the delay. The last edit was 0.3 s ago, so 0.49 s more make 0.79 s and
    // nothing is sent; a further 0.02 s pass the 0.8 s. Had the private notes restarted the delay,
    // only 0.51 s of it would have run by then.
    m_model->setPrivateNotes(QStringLiteral("private notes are never published"));
    m_shareClock.advance(0.49);
    // The condition never holds, so this runs the event loop for 50 ms and gives a request sent
    // too early the time to arrive and be counted.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_server.requestCount(), 0);
    m_shareClock.advance(0.02);
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    ASSERT_TRUE(updatesSettled());
    const auto request = m_server.requests().first();
    EXPECT_EQ(request.method, "PATCH");
    const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
    // The published text is the meeting's name, a blank line and the notes.
    EXPECT_EQ(sent.value("summary"), "Planning\n\n- one two three");
    EXPECT_EQ(sent.value("meetingTitle"), "Planning");
    EXPECT_EQ(m_server.requestCount(), 1);
}

TEST_F(MeetingViewModelShareTest, KeysWithinTheDelayPutTheContentTogetherOnceFromTheLastText)
{
    m_server.route(updatePath(), LoopbackHttpServer::json("{}"));
    // Short notes, and notes long enough to be put together on a worker.
    for (const qsizetype size : {qsizetype(8), qsizetype(300 * 1024)}) {
        SCOPED_TRACE(size);
        // Both rounds use the same server, so requests are counted from here; the count of builds
        // is set back for the same reason.
        const int requestsBefore = m_server.requestCount();
        m_contentBuilds = 0;
        const QString base = QStringLiteral("- ") + QString(size, u'x');
        // The keys come 0.1 s apart, well inside the 0.8 s delay, so in 4 s of typing it never
        // runs out.
        for (int key = 1; key <= 40; ++key) {
            m_model->setSummaryBody(base + QString::number(key));
            m_shareClock.advance(0.1);
        }
        m_model->setMeetingName(QStringLiteral("Renamed %1").arg(size));
        EXPECT_EQ(m_contentBuilds, 0) << "a key only restarts the delay";
        m_shareClock.advance(0.8);
        // The long notes are put together off the main thread, so the request may come some time
        // after the delay has ended; hence the wait.
        ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == requestsBefore + 1; }));
        ASSERT_TRUE(updatesSettled());
        EXPECT_EQ(m_contentBuilds, 1);
        const QJsonObject sent = QJsonDocument::fromJson(m_server.requests().last().body).object();
        EXPECT_EQ(sent.value("meetingTitle").toString(), QStringLiteral("Renamed %1").arg(size));
        EXPECT_EQ(sent.value("summary").toString(),
                  QStringLiteral("Renamed %1\n\n").arg(size) + base + QStringLiteral("40"));
    }
}

TEST_F(MeetingViewModelShareTest, ALinkTheServiceNoLongerKnowsIsRemoved)
{
    m_server.route(updatePath(), LoopbackHttpServer::json(R"({"error":"gone"})", 404));
    m_model->setSummaryBody(QStringLiteral("- edited"));
    m_shareClock.advance(0.8);
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    // The link is removed from the stored meeting after the reply has come in, so seeing the
    // request at the server is not enough and the stored file is polled.
    ASSERT_TRUE(waitUntil([&] { return !stored().summaryShare.has_value(); }));
    EXPECT_EQ(stored().llmResult, "- first point") << "only the link went; the edit waits for its own write";

    m_model->setSummaryBody(QStringLiteral("- edited again"));
    m_shareClock.advance(1);
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_server.requestCount(), 1) << "without a link nothing is sent";
}

TEST_F(MeetingViewModelShareTest, RegeneratedNotesArePublishedAtOnceUnderTheMeetingsName)
{
    m_server.route(updatePath(), LoopbackHttpServer::json("{}"));
    MeetingSummaryOutput output;
    output.title = QStringLiteral("Generated title");
    output.summaryBody = QStringLiteral("- regenerated");
    output.succeeded = true;
    m_model->share().scheduleShareUpdate(*m_model->reviewRecording(), std::nullopt, output, false);
    // m_shareClock is not advanced here: regenerated notes skip the delay that typed edits go
    // through.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    const QJsonObject sent = QJsonDocument::fromJson(m_server.requests().first().body).object();
    // The title inside the generated output is not used; the meeting keeps the name it has.
    EXPECT_EQ(sent.value("meetingTitle"), "Planning");
    EXPECT_EQ(sent.value("summary"), "Planning\n\n- regenerated");

    output.summaryBody = QStringLiteral("  \n");
    m_model->share().scheduleShareUpdate(*m_model->reviewRecording(), std::nullopt, output, false);
    ASSERT_TRUE(updatesSettled());
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_server.requestCount(), 1) << "blank regenerated notes are not published";
}

} // namespace
} // namespace velm::test
