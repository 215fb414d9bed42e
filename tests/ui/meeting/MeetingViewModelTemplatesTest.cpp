#include "MeetingViewModelFixture.h"

#include "../../meeting/InstantSummaryRunner.h"
#include "meeting/notes/MeetingNotesRegeneration.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "util/UserDefaults.h"

namespace velm::test {
namespace {

class NoChatModes final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

/// A saved meeting whose notes the real summary stage writes again, on a
/// local runner that answers at once.
class MeetingViewModelTemplatesTest : public MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        MeetingViewModelFixture::SetUp();
        MeetingTemplate standup;
        standup.key = "standup";
        standup.name = "Standup";
        standup.prompt = "List what each person finished.";
        m_templates.save(standup);
        auto metadata = meetingMetadata();
        metadata.templateSummaries = std::vector<MeetingTemplateSummary>{
            {.templateKey = "weekly", .templateName = "Weekly", .title = "W", .body = "- weekly body"}};
        MeetingViewModelServices services{&m_history, &m_center};
        services.regeneration = &m_regeneration;
        services.templates = &m_templates;
        m_model = std::make_unique<MeetingViewModel>(false, false, manualTiming(), services);
        m_model->loadReviewRecording(saveMeeting(metadata));
    }
    /// Steps fake time until the window shows ready notes again.
    bool settled()
    {
        return waitUntil([&] {
            advance(0.1);
            return !m_model->isSummaryBusy() && m_model->writesInFlight() == 0 && !m_history.isBusy();
        });
    }

    MeetingTemplateManager m_templates{[this] {
        const QString folder = m_dir.filePath("meeting-templates");
        QDir().mkpath(folder);
        return folder;
    }()};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    InstantSummaryRunner m_runner;
    RunnerLeaseManager m_leases;
    NoChatModes m_chatModes;
    CloudState m_cloud{CloudState::Dependencies{m_chatModes}};
    std::optional<Mode> m_mode = [] {
        Mode mode;
        mode.type = ModeType::meeting;
        mode.languageModelID = "local-notes";
        return mode;
    }();
    MeetingSummaryStage::Dependencies m_stage{[](const QString&) -> std::optional<Model> { return localNotesModel(); },
                                              m_runner, m_leases, [](Model) -> QCoro::Task<> { co_return; }, m_cloud};
    MeetingNotesRegeneration m_regeneration{
        {m_templates, m_stage, m_history, [this] { return m_mode; }, &m_defaults, [](const QString&) {}}};
};

TEST_F(MeetingViewModelTemplatesTest, AStoredTemplateSummaryIsShownWithoutWritingItAgain)
{
    m_model->selectTemplate(QStringLiteral("weekly"));
    EXPECT_EQ(m_model->displayedTemplateKey(), QString("weekly"));
    EXPECT_EQ(m_model->session().summaryBody, "- weekly body");
    EXPECT_EQ(m_model->contentMode(), MeetingContentMode::summary);
    EXPECT_FALSE(m_model->acceptsLiveSummary);
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().templateKey, "weekly");
    EXPECT_EQ(m_runner.generations, 0);

    m_model->selectTemplate(std::nullopt);
    EXPECT_EQ(m_model->session().summaryBody, "- first point");
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(stored().templateKey.has_value());
}

TEST_F(MeetingViewModelTemplatesTest, ATemplateWithoutNotesIsWrittenShownAndStoredUnderTheUsersTitle)
{
    m_model->setMeetingName(QStringLiteral("My planning"));
    m_model->setPrivateNotes(QStringLiteral("typed just before"));
    m_runner.pieces = {"# Generated\n", "- Ann finished the importer.\n"};
    m_model->selectTemplate(QStringLiteral("standup"));
    EXPECT_EQ(m_model->displayedTemplateKey(), QString("standup")) << "shown at once";
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_model->session().summaryBody, "- Ann finished the importer.");
    EXPECT_EQ(m_model->session().name, "My planning");
    EXPECT_EQ(m_model->summaryStatus(), SummaryStatus::ready);
    advance(MeetingViewModel::kSaveDebounce); // the edits' own write, under the built-in notes
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.templateKey, "standup");
    ASSERT_TRUE(onDisk.templateSummary(QString("standup")).has_value());
    EXPECT_EQ(onDisk.title, "My planning");
    EXPECT_EQ(onDisk.privateNotes, "typed just before") << "the last edits before the regeneration are kept";
    EXPECT_EQ(m_model->reviewRecording()->metadata->templateKey, "standup");
}

TEST_F(MeetingViewModelTemplatesTest, RegeneratingTheEditedNotesKeepsTheNameAndPrivateNotesTypedJustBefore)
{
    m_model->setSummaryBody(QStringLiteral("- edited, about to be replaced"));
    m_model->setPrivateNotes(QStringLiteral("typed a moment ago"));
    m_runner.pieces = {"# Planning\n", "- Rewritten notes.\n"};
    m_model->regenerateSummary();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(m_model->hasPendingWrites()) << "the waiting write ran without its notes";
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.llmResult, "- Rewritten notes.");
    EXPECT_EQ(onDisk.privateNotes, "typed a moment ago");
    EXPECT_EQ(m_model->session().summaryBody, "- Rewritten notes.");
}

TEST_F(MeetingViewModelTemplatesTest, EditsHeldBackByAFailedRegenerationAreStillStored)
{
    m_model->setSummaryBody(QStringLiteral("- edited by hand"));
    m_model->setPrivateNotes(QStringLiteral("typed a moment ago"));
    m_mode.reset(); // no language model: the new notes cannot be written
    m_model->regenerateSummary();
    ASSERT_TRUE(settled());
    advance(MeetingViewModel::kSaveDebounce);
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(m_model->hasPendingWrites());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.llmResult, "- edited by hand");
    EXPECT_EQ(onDisk.privateNotes, "typed a moment ago");
}

TEST_F(MeetingViewModelTemplatesTest, AFailedRegenerationPutsThePreviousTemplateBack)
{
    m_mode.reset(); // no language model: no notes can be written
    m_model->selectTemplate(QStringLiteral("standup"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(m_model->displayedTemplateKey().has_value());
    EXPECT_EQ(m_model->session().summaryBody, "- first point");
    EXPECT_FALSE(m_model->locked());
    EXPECT_FALSE(m_model->showAurora());
    EXPECT_EQ(m_model->completionPulse(), 0);
    EXPECT_FALSE(stored().templateKey.has_value());
}

} // namespace
} // namespace velm::test
