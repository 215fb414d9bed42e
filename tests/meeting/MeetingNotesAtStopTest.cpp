// A stopped meeting's notes written by the summary stage, with templates
// from a store on a temporary folder, stored in meta.json and the database.
#include "meeting/MeetingManagerFixture.h"

#include "InstantSummaryRunner.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/SummaryStageMeetingNotes.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Gives CloudState a mode source with no language model, so a cloud model can reach these tests
// only through the stage's lookup by id.
class NoActiveChatMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

/// The controller's notes written by the summary stage on an instant local
/// runner, with templates from a store on a temporary folder.
class MeetingNotesAtStopTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the assignment at the end replaces the fixture's manager
        // with one that also has m_notes and m_center.
        MeetingManagerTest::SetUp();
        m_modes.languageModelID = QStringLiteral("local-notes");
        MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
        deps.notifications = &m_center;
        deps.notes = &m_notes;
        m_manager = std::make_unique<MeetingManager>(std::move(deps));
    }

    /// Records a short meeting, stops it and waits for its notes.
    std::shared_ptr<RecordingSession> recordAndStop(const QString& title, std::optional<QString> templateKey = {})
    {
        EXPECT_TRUE(start(title));
        manager().setSelectedTemplateKey(templateKey);
        // The final transcript must be in place before stopMeeting, since the notes are made from
        // it. The template key is likewise chosen while the meeting is still running.
        m_live.final = {test::meetingTranscript(), {}};
        auto session = manager().session();
        manager().stopMeeting();
        EXPECT_TRUE(waitForIdle());
        EXPECT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }, 10000));
        // The tests read the metadata back from disk, so pending writes have to finish before the
        // session is returned.
        session->waitForWrites();
        return session;
    }
    std::optional<RecordingTable> row(const RecordingSession& session)
    {
        // Recordings are looked up by the last component of the folder path, not the full path.
        // The session must already have a folder, as the optional is dereferenced unchecked.
        const QString folder = QFileInfo(*session.folderPath()).fileName();
        return m_database.queue()->read(
            [folder](SqlConnection& db) { return RecordingRepository::fetchRecording(folder, db); });
    }

    // Built anew on each lookup, so the port is the one the server has at that moment. A test
    // using this model has to call listen before the meeting stops.
    Model cloudNotesModel() const
    {
        Model model;
        model.id = QStringLiteral("cloud-notes");
        model.name = QStringLiteral("Own server");
        model.engine = EngineType::cloud;
        model.provider = IntelligenceProvider::custom();
        // The provider is custom but the format is openai: the request goes to the host and port
        // below in the OpenAI chat shape.
        model.format = IntelligenceProvider::provider(QStringLiteral("openai"));
        model.hostScheme = QStringLiteral("http");
        model.hostURL = QStringLiteral("127.0.0.1");
        model.hostPort = m_chatServer.port();
        model.completionPath = QStringLiteral("/v1/chat/completions");
        model.maxTokens = 512;
        return model;
    }

    // Declaration order matters from here on: the template store needs the folder, m_cloud needs
    // m_chatModes, and m_notes needs both m_templates and m_stage.
    test::TempDir m_templateDir;
    MeetingTemplateManager m_templates{m_templateDir.path()};
    test::InstantSummaryRunner m_runner;
    RunnerLeaseManager m_leases;
    NoActiveChatMode m_chatModes;
    CloudState m_cloud{CloudState::Dependencies{m_chatModes}};
    // Read by the load callback each time it runs, so a test can flip it between two meetings.
    bool m_loadFails = false;
    QStringList m_toldUser;
    /// A chat server of the test's own, for the meeting mode's cloud model "cloud-notes".
    test::LoopbackHttpServer m_chatServer;
    MeetingSummaryStage::Dependencies m_stage{[this](const QString& id) -> std::optional<Model> {
                                                  if (id == QLatin1String("local-notes"))
                                                      return test::localNotesModel();
                                                  if (id == QLatin1String("cloud-notes"))
                                                      return cloudNotesModel();
                                                  return std::nullopt;
                                              },
                                              m_runner, m_leases,
                                              [this](Model) -> QCoro::Task<> {
                                                  // The co_return below makes this lambda a coroutine,
                                                  // so the exception reaches whoever awaits the task
                                                  // instead of being thrown at the call.
                                                  if (m_loadFails)
                                                      throw std::runtime_error("the model file is missing");
                                                  co_return;
                                              },
                                              m_cloud};
    SummaryStageMeetingNotes m_notes{{m_templates, m_stage, [this](const QString& reason) { m_toldUser << reason; }}};
};

TEST_F(MeetingNotesAtStopTest, SelectedTemplatesNotesAreWrittenAndStored)
{
    MeetingTemplate standup;
    standup.key = QStringLiteral("standup");
    standup.name = QStringLiteral("Standup");
    standup.prompt = QStringLiteral("List what each person finished and what blocks them.");
    m_templates.save(standup);
    // The heading becomes the generated title and leaves the body. The action item "Ann: to send
    // the deck" is rewritten as "@Ann send the deck", and the trailing newline is dropped.
    m_runner.pieces = {"# Plan review\n", "We agreed on the plan.\n\n", "## Action items\n",
                       "- [ ] Ann: to send the deck\n"};
    const auto session = recordAndStop(QStringLiteral("Roadmap"), QStringLiteral("standup"));

    const MeetingNotesResult& published = manager().lastSummary()->value;
    EXPECT_TRUE(published.succeeded);
    // A title given at the start wins over the heading in the notes, which is kept apart as
    // generatedTitle.
    EXPECT_EQ(published.title, "Roadmap");
    EXPECT_EQ(published.generatedTitle, "Plan review");
    EXPECT_EQ(published.summaryBody, "We agreed on the plan.\n\n## Action items\n- [ ] @Ann send the deck");
    EXPECT_EQ(published.templateKey, QStringLiteral("standup"));
    // Has to be an ASSERT, because calling front() on an empty list is undefined.
    ASSERT_FALSE(m_runner.lastMessages.isEmpty());
    EXPECT_TRUE(m_runner.lastMessages.front().content.contains(standup.prompt));
    EXPECT_TRUE(m_toldUser.isEmpty());

    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.templateKey, QStringLiteral("standup"));
    EXPECT_EQ(stored.templateName, QStringLiteral("Standup"));
    const auto notes = stored.templateSummary(QStringLiteral("standup"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->body, published.summaryBody);
    EXPECT_EQ(notes->prompt, published.prompt);
    // Notes from a chosen template are stored under its key and llmResult stays unset. The default
    // template does the reverse.
    EXPECT_FALSE(stored.llmResult);
    ASSERT_TRUE(row(*session));
    EXPECT_EQ(row(*session)->templateKey, "standup");
}

TEST_F(MeetingNotesAtStopTest, DefaultTemplateNotesOrTheTranscriptWhenTheModelFails)
{
    m_runner.pieces = {"# Weekly sync\n", "Everyone is on track.\n"};
    const auto written = recordAndStop(QStringLiteral("Sync"));
    EXPECT_TRUE(manager().lastSummary()->value.succeeded);
    // The published result names the key "default", yet the stored metadata carries no template
    // key at all.
    EXPECT_EQ(manager().lastSummary()->value.templateKey, QStringLiteral("default"));
    const RecordingMetadata withNotes = RecordingMetadataWriter::read(*written->folderPath());
    EXPECT_EQ(withNotes.llmResult, "Everyone is on track.");
    EXPECT_FALSE(withNotes.templateKey);
    EXPECT_EQ(row(*written)->llmResult, "Everyone is on track.");

    // A model that cannot load: the transcript stands as the notes, nothing
    // is stored as notes, and the user is told why.
    m_loadFails = true;
    // Taken before the second meeting, so an equal count afterwards shows that the failed load
    // stopped the stage before it generated anything.
    const int generations = m_runner.generations;
    const auto failed = recordAndStop(QStringLiteral("Budget"));
    const MeetingNotesResult& published = manager().lastSummary()->value;
    EXPECT_FALSE(published.succeeded);
    EXPECT_EQ(published.summaryBody, test::meetingTranscript());
    EXPECT_EQ(m_runner.generations, generations);
    ASSERT_EQ(m_toldUser.size(), 1);
    EXPECT_TRUE(m_toldUser.front().contains("the model file is missing")) << m_toldUser.front().toStdString();
    const RecordingMetadata withoutNotes = RecordingMetadataWriter::read(*failed->folderPath());
    EXPECT_FALSE(withoutNotes.llmResult);
    EXPECT_FALSE(withoutNotes.templateSummaries);
    // The recording's own transcript survives in result even though no notes are stored.
    EXPECT_EQ(withoutNotes.result, test::meetingTranscript());
    // The failure path must give the lease back too, or the local runner would stay marked as in
    // use.
    EXPECT_FALSE(m_leases.lease(LocalRunner::velmoLLM).isHeld());
}

TEST_F(MeetingNotesAtStopTest, CloudModelAnsweringWithoutStreamingWritesTheNotesOrTellsWhyNot)
{
    ASSERT_TRUE(m_chatServer.listen());
    m_modes.languageModelID = QStringLiteral("cloud-notes");
    struct Case {
        const char* name;
        QString content;
        QString storedNotes; ///< Empty: none stored, and the user is told.
        QString title;
    };
    // In the first case the heading becomes the title and the line after it the notes. In the
    // last, nothing is left once the think block is removed, so it must end like a completion
    // without text.
    const std::vector<Case> cases = {
        {"whole completion", QStringLiteral("# Budget plan\nTravel is cut by a tenth.\n"),
         QStringLiteral("Travel is cut by a tenth."), QStringLiteral("Budget plan")},
        {"completion without text", QString(), QString(), QString()},
        {"completion of reasoning only", QStringLiteral("<think>nothing to say</think>\n"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list lives as long as the fixture, so without this a message from one case would
        // spoil the count in the next.
        m_toldUser.clear();
        const QByteArray answer =
            QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                      {"message", QJsonObject{{"role", "assistant"}, {"content", c.content}}}}}}})
                .toJson();
        // Asked to stream, answered with one plain JSON completion.
        m_chatServer.setHandler([answer](const test::LoopbackHttpServer::Request& request) {
            // Accepts the field with or without a space after the colon, so the check doesn't
            // depend on how the request's JSON is laid out.
            EXPECT_TRUE(request.body.contains("\"stream\":true") || request.body.contains("\"stream\": true"));
            return test::LoopbackHttpServer::json(answer);
        });
        // No title is given here, which leaves room for the one from the notes. Compare "Roadmap"
        // above, where the given title stays.
        const auto session = recordAndStop(QString());
        const MeetingNotesResult& published = manager().lastSummary()->value;
        const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
        if (!c.storedNotes.isEmpty()) {
            EXPECT_TRUE(published.succeeded);
            EXPECT_EQ(stored.llmResult, c.storedNotes);
            EXPECT_EQ(stored.title, c.title) << "the notes' title becomes the meeting's";
            EXPECT_TRUE(m_toldUser.isEmpty());
        } else {
            EXPECT_FALSE(published.succeeded);
            EXPECT_FALSE(stored.llmResult);
            EXPECT_EQ(stored.result, test::meetingTranscript());
            // A failure here leaves the whole test, not just this case, and guards the front()
            // call below.
            ASSERT_EQ(m_toldUser.size(), 1);
            EXPECT_TRUE(m_toldUser.front().contains("returned no text")) << m_toldUser.front().toStdString();
        }
    }
}

} // namespace
} // namespace velm
