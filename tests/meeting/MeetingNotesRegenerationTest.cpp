// A saved meeting's notes written again with a template through the summary
// stage and stored through the history.
#include "meeting/notes/MeetingNotesRegeneration.h"

#include "InstantSummaryRunner.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>

#include <gtest/gtest.h>

#include <semaphore>
#include <stop_token>

using namespace velm;
using namespace velm::test;

namespace {

// CloudState needs a source for the active mode, and this one offers no language model. The notes
// therefore depend on the model lookup handed to m_stage, not on a chat mode.
class NoChatMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

class MeetingNotesRegenerationTest : public ::testing::Test {
protected:
    // Leaves a saved meeting on disk whose current template is "sales". Tests that expect nothing
    // to be stored look for that key afterwards, and tests that do store notes look for it to be
    // replaced.
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        QDir().mkpath(m_folder);
        RecordingMetadata metadata;
        metadata.datetime = "2024-05-01T09:00:00";
        metadata.kind = RecordingKind::meeting;
        metadata.title = "Renewal";
        metadata.privateNotes = "Ask about the discount.";
        metadata.calendarEventTitle = "Acme renewal";
        metadata.templateKey = "sales";
        metadata.templateName = "Sales";
        m_writer.write(m_folder, metadata);
        // Has to follow the write, because the recording is built from what the folder holds at
        // this moment.
        m_recording = Recording::fromFolder(m_folder);

        MeetingTemplate standup;
        standup.key = "standup";
        standup.name = "Standup";
        standup.prompt = "List what each person finished.";
        m_templates.save(standup);
        m_defaults.setValue("userEmail", "ann@acme.example");
    }
    void TearDown() override
    {
        // The members are destroyed after TearDown, so the history must have finished its queued
        // work while the database, the writer and the temporary folder still exist.
        EXPECT_TRUE(waitUntil([this] { return !m_history.isBusy(); }));
    }

    // Waits for the coroutine's result, so a test can look at the file straight afterwards. An
    // empty result means that no notes run took place, which differs from an output whose
    // succeeded is false.
    std::optional<MeetingSummaryOutput> regenerate(const QString& key, QString transcript = meetingTranscript())
    {
        MeetingNotesRegeneration::Request request{m_recording, key, std::move(transcript), {}, {}};
        return waitForValue(m_regeneration.regenerate(std::move(request)));
    }
    // Reads the file again on each call; m_recording was built in SetUp and is no evidence of what
    // was stored later.
    RecordingMetadata stored() const { return RecordingMetadataWriter::read(m_folder); }

    // Members are built in declaration order and destroyed in reverse. The folder comes first
    // because the paths, the database and the templates below are derived from it, and it has to
    // outlast them.
    TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    QString m_folder = QDir(m_recordings).filePath("1714554000");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    Recording m_recording;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // The folder is created inside the initializer, so it exists before the manager receives its
    // path.
    MeetingTemplateManager m_templates{[this] {
        const QString folder = m_dir.filePath("meeting-templates");
        QDir().mkpath(folder);
        return folder;
    }()};
    InstantSummaryRunner m_runner;
    RunnerLeaseManager m_leases;
    NoChatMode m_chatModes;
    CloudState m_cloud{CloudState::Dependencies{m_chatModes}};
    // Read when the loader runs, not when the stage is built, so a test may set it at any point
    // before regenerating.
    bool m_loadFails = false;
    // Handed out by copy on each request through the lambda in m_regeneration, so resetting it
    // affects the next regeneration.
    std::optional<Mode> m_mode = [] {
        Mode mode;
        mode.type = ModeType::meeting;
        mode.languageModelID = "local-notes";
        return mode;
    }();
    QStringList m_toldUser;
    // The model lookup ignores the ID it is given and answers with the local notes model. A
    // missing model can therefore not be simulated here; failures come from the loader instead.
    MeetingSummaryStage::Dependencies m_stage{[](const QString&) -> std::optional<Model> { return localNotesModel(); },
                                              m_runner, m_leases,
                                              [this](Model) -> QCoro::Task<> {
                                                  if (m_loadFails)
                                                      throw std::runtime_error("no such model file");
                                                  // Makes the lambda a coroutine. The exception above
                                                  // is therefore kept in the task and rethrown where
                                                  // the task is awaited, not at the call.
                                                  co_return;
                                              },
                                              m_cloud};
    MeetingNotesRegeneration m_regeneration{{m_templates, m_stage, m_history, [this] { return m_mode; }, &m_defaults,
                                             [this](const QString& reason) { m_toldUser << reason; }}};
};

TEST_F(MeetingNotesRegenerationTest, TemplateNotesAreStoredAndMadeCurrent)
{
    // The heading line arrives as a piece of its own. The stored body is expected without it and
    // without the final newline, and the meeting keeps its title "Renewal" instead of taking
    // "Standup".
    m_runner.pieces = {"# Standup\n", "Ann finished the importer.\n"};
    const auto output = regenerate("standup");
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->succeeded);
    // The meeting's context and the user's notes reach the model.
    const QString sent = m_runner.lastMessages.front().content + m_runner.lastMessages.back().content;
    EXPECT_TRUE(sent.contains("List what each person finished."));
    EXPECT_TRUE(sent.contains("Acme renewal"));
    EXPECT_TRUE(sent.contains("Ask about the discount."));

    const RecordingMetadata metadata = stored();
    EXPECT_EQ(metadata.templateKey, "standup");
    EXPECT_EQ(metadata.templateName, "Standup");
    EXPECT_EQ(metadata.title, "Renewal");
    const auto notes = metadata.templateSummary(QStringLiteral("standup"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->body, "Ann finished the importer.");
    EXPECT_EQ(notes->languageModelName, "Local Notes");
    EXPECT_EQ(notes->prompt, output->prompt);
    EXPECT_FALSE(notes->createdAt.isEmpty());
    EXPECT_TRUE(m_toldUser.isEmpty());
}

// The key "default" takes another path than a template: the text goes to llmResult, the "sales"
// key is cleared and no entry is added to templateSummaries.
TEST_F(MeetingNotesRegenerationTest, BuiltInNotesReplaceTheMeetingsNotesAndBecomeCurrent)
{
    m_runner.pieces = {"# Renewal\n", "Acme renews for two years.\n"};
    const auto output = regenerate("default");
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->succeeded);
    const RecordingMetadata metadata = stored();
    EXPECT_EQ(metadata.llmResult, "Acme renews for two years.");
    EXPECT_EQ(metadata.languageModelKey, "local-notes");
    EXPECT_FALSE(metadata.templateKey);
    EXPECT_FALSE(metadata.templateSummaries);
}

TEST_F(MeetingNotesRegenerationTest, NothingRunsOrIsStoredWithoutWhatTheNotesNeed)
{
    struct Case {
        const char* name;
        QString key;
        QString transcript;
        bool hasMode;
    };
    // The row without a mode has to stay last, because m_mode is not set again after the reset and
    // later rows would fail for the wrong reason.
    const Case cases[] = {
        {"unknown template", "retro", meetingTranscript(), true},
        {"empty transcript", "standup", "  \n", true},
        {"mode without a language model", "standup", meetingTranscript(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.hasMode)
            m_mode.reset();
        EXPECT_FALSE(regenerate(c.key, c.transcript));
    }
    // Counts over all three rows, so a single run of the model in one of them would show here.
    EXPECT_EQ(m_runner.generations, 0);
    EXPECT_EQ(stored().templateKey, "sales");
}

TEST_F(MeetingNotesRegenerationTest, FailedModelStoresNothingAndTellsTheUser)
{
    m_loadFails = true;
    const auto output = regenerate("standup");
    ASSERT_TRUE(output);
    EXPECT_FALSE(output->succeeded);
    // A failed run still returns an output, with the transcript standing in for the notes. Callers
    // have to check succeeded before they treat the body as notes.
    EXPECT_EQ(output->summaryBody, meetingTranscript());
    ASSERT_EQ(m_toldUser.size(), 1);
    EXPECT_TRUE(m_toldUser.front().contains("no such model file"));
    const RecordingMetadata metadata = stored();
    EXPECT_EQ(metadata.templateKey, "sales");
    EXPECT_FALSE(metadata.templateSummaries);
    // The lease must be given back on the failure path too, or the next user of the local model
    // would find it held.
    EXPECT_FALSE(m_leases.lease(LocalRunner::velmoLLM).isHeld());
}

} // namespace

// Notes given up after they were written, while their change of the file
// waits behind another: the change chosen instead, queued after them, is
// what the file ends with.
TEST_F(MeetingNotesRegenerationTest, NotesGivenUpWhileTheirStoreWaitsAreLeftOutOfTheFile)
{
    // Both keys run because they store in different places: "standup" would leave a template
    // summary, "default" would leave llmResult.
    for (const QString& key : {QStringLiteral("standup"), QStringLiteral("default")}) {
        SCOPED_TRACE(key.toStdString());
        std::binary_semaphore held{0};
        // Occupies the history's queue until the semaphore is released. The callback refers to the
        // local semaphore, so this change has to be awaited before the loop body ends.
        auto holding = m_history.updateMeetingMetadata(m_recording, [&](RecordingMetadata&) { held.acquire(); });
        m_runner.pieces = {"# Given up\n", "Notes nobody wants any more.\n"};
        std::stop_source stop;
        MeetingNotesRegeneration::Request request{m_recording, key, meetingTranscript(), {}, stop.get_token()};
        // The runner is shared by both passes, so the count is compared with its value before this
        // pass.
        const int generations = m_runner.generations;
        auto regenerating = m_regeneration.regenerate(std::move(request));
        // Checked without waiting: the call itself has to get as far as writing the notes, so that
        // the stop below arrives between writing and storing.
        EXPECT_EQ(m_runner.generations, generations + 1) << "the notes were not written before their store";
        stop.request_stop();
        auto choosing = m_history.updateMeetingMetadata(
            m_recording, HistoryManager::setCurrentTemplate(QStringLiteral("sales"), QStringLiteral("Sales")));
        // Releasing any earlier could let the notes be stored before the stop was requested or the
        // other choice was queued.
        held.release();
        EXPECT_TRUE(waitForValue(std::move(holding)));
        waitForValue(std::move(regenerating));
        EXPECT_TRUE(waitForValue(std::move(choosing)));

        const RecordingMetadata metadata = stored();
        EXPECT_EQ(metadata.templateKey, "sales");
        EXPECT_FALSE(metadata.templateSummary(QStringLiteral("standup")).has_value());
        EXPECT_NE(metadata.llmResult, "Notes nobody wants any more.");
    }
}
