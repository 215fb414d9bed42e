/*
 * Drives a MeetingViewModel on a saved meeting through template choices, regenerations, edits and
 * closing, then compares what the session shows with what the file holds. Notes travel from the
 * scripted runner through the summary stage and the regeneration object into the history, while
 * debounced edits take their own path to the same file. The fixture's model, history and
 * regeneration are shared by both paths, so most tests first let the work settle on the fake clock
 * and only then read the file. The last test puts a real summary pane on that model and looks at
 * its pixels.
 */
#include "MeetingViewModelFixture.h"

#include "../../meeting/InstantSummaryRunner.h"
#include "meeting/notes/MeetingNotesRegeneration.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/AppendedTextFade.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "util/UserDefaults.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velm::test {
namespace {

// A mode source without a language model or instructions, which gives m_cloud the source it is
// built from; the notes themselves are written with the model that m_stage looks up.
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
    // Sets up two templates of opposite kinds. "standup" is saved in the manager but has no notes
    // in the meeting, so choosing it has to run the generator; "weekly" comes with stored notes,
    // so choosing it must show them without a generation.
    void SetUp() override
    {
        MeetingViewModelFixture::SetUp();
        MeetingTemplate standup;
        standup.key = "standup";
        standup.name = "Standup";
        standup.prompt = "List what each person finished.";
        // Saved before the model exists, so the template is known from the first selection on.
        m_templates.save(standup);
        auto metadata = meetingMetadata();
        metadata.templateSummaries = std::vector<MeetingTemplateSummary>{
            {.templateKey = "weekly", .templateName = "Weekly", .title = "W", .body = "- weekly body"}};
        MeetingViewModelServices services{&m_history, &m_center};
        services.regeneration = &m_regeneration;
        services.templates = &m_templates;
        m_model = std::make_unique<MeetingViewModel>(false, false, manualTiming(), services);
        // The meeting goes to disk first and the model then loads that recording, so later reads
        // through stored() and the model speak of the same meeting.
        m_model->loadReviewRecording(saveMeeting(metadata));
    }
    /// A fresh window on the saved meeting, as the fixture makes it.
    void reopen()
    {
        // The old model goes first. Assigning the new one over it would build the new model while
        // the old one still lived, and both would work on the same history and regeneration.
        m_model.reset();
        // The metadata is built afresh rather than read back, so an ordering starts from the title
        // "Planning", the default notes "- first point" and the weekly notes "- weekly body",
        // whatever the ordering before it stored.
        auto metadata = meetingMetadata();
        metadata.templateSummaries = std::vector<MeetingTemplateSummary>{
            {.templateKey = "weekly", .templateName = "Weekly", .title = "W", .body = "- weekly body"}};
        MeetingViewModelServices services{&m_history, &m_center};
        services.regeneration = &m_regeneration;
        services.templates = &m_templates;
        m_model = std::make_unique<MeetingViewModel>(false, false, manualTiming(), services);
        m_model->loadReviewRecording(saveMeeting(metadata));
    }
    /// The window closes: its flush runs to its end.
    bool closeWindow()
    {
        // The coroutine reports through a local flag, with a local context object that ends the
        // connection when this method returns. A flush that outlasts the wait therefore cannot
        // write to a dead variable; the method returns the result of the wait instead.
        bool done = false;
        QObject context;
        QCoro::connect(m_model->flushSummaryWrites(), &context, [&] { done = true; });
        return waitUntil([&] { return done; });
    }
    /// Steps fake time until the window shows ready notes again.
    bool settled()
    {
        // Three things must be quiet at the same poll: the summary, the model's writes and the
        // history. Each poll also moves the fake clock by 0.1 s, as timers on it would otherwise
        // stand still. A debounced write that has not started yet is not looked at here, so tests
        // that need it step past kSaveDebounce themselves.
        return waitUntil([&] {
            advance(0.1);
            return !m_model->isSummaryBusy() && m_model->writesInFlight() == 0 && !m_history.isBusy();
        });
    }

    // Runs while the fixture is being constructed, after the base class with m_dir but before
    // SetUp. The folder is created before the manager receives its path.
    MeetingTemplateManager m_templates{[this] {
        const QString folder = m_dir.filePath("meeting-templates");
        QDir().mkpath(folder);
        return folder;
    }()};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Shared by all steps of a test: pieces is the text it will answer with, gate can hold that
    // answer back, and generations counts the runs and is not set back between orderings.
    InstantSummaryRunner m_runner;
    RunnerLeaseManager m_leases;
    NoChatModes m_chatModes;
    CloudState m_cloud{CloudState::Dependencies{m_chatModes}};
    // The regeneration asks for this through a lambda each time, so a test can reset it after
    // construction and the next run finds no language model. That is how the failing tests make a
    // run fail.
    std::optional<Mode> m_mode = [] {
        Mode mode;
        mode.type = ModeType::meeting;
        mode.languageModelID = "local-notes";
        return mode;
    }();
    // Put together from the runner, leases and cloud state above. Members are initialised in the
    // order they are declared, so this has to stay below them and above m_regeneration. The model
    // lookup gives the same local model whatever identifier is asked for.
    MeetingSummaryStage::Dependencies m_stage{[](const QString&) -> std::optional<Model> { return localNotesModel(); },
                                              m_runner, m_leases, [](Model) -> QCoro::Task<> { co_return; }, m_cloud};
    MeetingNotesRegeneration m_regeneration{
        {m_templates, m_stage, m_history, [this] { return m_mode; }, &m_defaults, [](const QString&) {}}};
};

// Selecting stored notes is a pure switch: body and key change at once, and the runner's count of
// 0 shows that nothing was generated.
TEST_F(MeetingViewModelTemplatesTest, AStoredTemplateSummaryIsShownWithoutWritingItAgain)
{
    m_model->summary().selectTemplate(QStringLiteral("weekly"));
    EXPECT_EQ(m_model->displayedTemplateKey(), QString("weekly"));
    EXPECT_EQ(m_model->session().summaryBody, "- weekly body");
    EXPECT_EQ(m_model->contentMode(), MeetingContentMode::summary);
    EXPECT_FALSE(m_model->acceptsLiveSummary);
    // The session has changed already, but the file follows through an asynchronous write, so it
    // is read only after the writes are done.
    ASSERT_TRUE(writesDone());
    EXPECT_EQ(stored().templateKey, "weekly");
    EXPECT_EQ(m_runner.generations, 0);

    // No key stands for the built-in notes. Choosing them must clear the key in the file as well,
    // not leave "weekly" behind.
    m_model->summary().selectTemplate(std::nullopt);
    EXPECT_EQ(m_model->session().summaryBody, "- first point");
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(stored().templateKey.has_value());
}

TEST_F(MeetingViewModelTemplatesTest, ATemplateWithoutNotesIsWrittenShownAndStoredUnderTheUsersTitle)
{
    m_model->setMeetingName(QStringLiteral("My planning"));
    m_model->setPrivateNotes(QStringLiteral("typed just before"));
    // The heading line is not part of the notes: the session's body is expected without "#
    // Generated" and without the last line break. As the user has named the meeting, the heading
    // must not become its title either.
    m_runner.pieces = {"# Generated\n", "- Ann finished the importer.\n"};
    m_model->summary().selectTemplate(QStringLiteral("standup"));
    EXPECT_EQ(m_model->displayedTemplateKey(), QString("standup")) << "shown at once";
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_model->session().summaryBody, "- Ann finished the importer.");
    EXPECT_EQ(m_model->session().name, "My planning");
    EXPECT_EQ(m_model->summaryStatus(), SummaryStatus::ready);
    advance(MeetingViewModel::kSaveDebounce); // the edits' own write, under the built-in notes
    ASSERT_TRUE(writesDone());
    const auto onDisk = stored();
    EXPECT_EQ(onDisk.templateKey, "standup");
    // The notes land in an entry of the template's own, beside the built-in notes, and templateKey
    // says which of the two is shown.
    ASSERT_TRUE(onDisk.templateSummary(QString("standup")).has_value());
    EXPECT_EQ(onDisk.title, "My planning");
    EXPECT_EQ(onDisk.privateNotes, "typed just before") << "the last edits before the regeneration are kept";
    // The recording the model holds in memory has to agree with the file, not just the file
    // itself.
    EXPECT_EQ(m_model->reviewRecording()->metadata->templateKey, "standup");
}

TEST_F(MeetingViewModelTemplatesTest, RegeneratingTheEditedNotesKeepsTheNameAndPrivateNotesTypedJustBefore)
{
    // This edit is still waiting for its debounce when the regeneration starts. Written late, it
    // would overwrite the new notes, so the waiting write must go out with the private notes but
    // without this body.
    m_model->setSummaryBody(QStringLiteral("- edited, about to be replaced"));
    m_model->setPrivateNotes(QStringLiteral("typed a moment ago"));
    m_runner.pieces = {"# Planning\n", "- Rewritten notes.\n"};
    m_model->summary().regenerateSummary();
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
    m_model->summary().regenerateSummary();
    ASSERT_TRUE(settled());
    // Once the run has failed, nothing replaces the edited body any more, so the step past the
    // debounce gives the held-back write its chance to store both edits.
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
    m_model->summary().selectTemplate(QStringLiteral("standup"));
    ASSERT_TRUE(settled());
    // The template was shown at once on selection, so a failure has to undo the key and the body,
    // and also leave no lock, no aurora and no completion pulse behind.
    EXPECT_FALSE(m_model->displayedTemplateKey().has_value());
    EXPECT_EQ(m_model->session().summaryBody, "- first point");
    EXPECT_FALSE(m_model->locked());
    EXPECT_FALSE(m_model->showAurora());
    EXPECT_EQ(m_model->completionPulse(), 0);
    EXPECT_FALSE(stored().templateKey.has_value());
}

/// The orders in which a user's edits, a template switch, a regeneration,
/// an input method and the window's close can meet: the file always ends
/// with the text typed last.
TEST_F(MeetingViewModelTemplatesTest, TheTextTypedLastIsWhatTheFileHolds)
{
    // One scenario with the four texts the file must hold afterwards. The default notes are
    // compared with llmResult and the weekly ones with the "weekly" template entry, so an edit
    // stored under the wrong template fails in one of the two.
    struct Ordering {
        const char* name;
        std::function<void(MeetingViewModel&)> steps;
        QString title;
        QString privateNotes;
        QString defaultNotes;
        QString weeklyNotes;
    };
    // Declared before the pane, which is given this bus, so that the pane is destroyed first.
    velmomarkdown::LocalCommandBus bus;
    std::unique_ptr<MeetingPrivateNotesPane> pane;
    // Sends one input method event: commit becomes text of the document, composing replaces
    // whatever was being composed before. It needs a pane, so an ordering creates one before
    // calling it.
    auto sendInputMethod = [&](const QString& commit, const QString& composing) {
        MarkdownTextEdit& edit = pane->notesEditor().editor().textEdit();
        QInputMethodEvent event(composing, {});
        event.setCommitString(commit);
        QApplication::sendEvent(&edit, &event);
    };
    // The steps run as lambdas, so a failing ASSERT inside one leaves only that lambda; the checks
    // of the file after it still run.
    const std::vector<Ordering> orderings{
        {"template switch, then close within 0.8 s",
         [&](MeetingViewModel& model) {
             model.setMeetingName(QStringLiteral("Title typed first"));
             model.setPrivateNotes(QStringLiteral("notes typed first"));
             model.setSummaryBody(QStringLiteral("- default notes edited"));
             model.summary().selectTemplate(QStringLiteral("weekly"));
             // The two pauses add up to 0.6 s, less than the 0.8 s of the scenario's name, so the
             // last edits are still waiting when the window closes and the flush has to write
             // them.
             advance(0.3);
             // The same setter now edits another template's notes. The earlier body belongs to the
             // default notes and this one to "weekly", and both must reach the file.
             model.setSummaryBody(QStringLiteral("- weekly notes edited"));
             model.setMeetingName(QStringLiteral("Title typed last"));
             model.setPrivateNotes(QStringLiteral("notes typed last"));
             advance(0.3);
             ASSERT_TRUE(closeWindow());
         },
         "Title typed last", "notes typed last", "- default notes edited", "- weekly notes edited"},
        {"rename while the notes are written again",
         [&](MeetingViewModel& model) {
             // Holds the runner's answer until the gate is set, which keeps the regeneration in
             // progress for as long as the steps in between need.
             m_runner.gate = std::make_shared<OneShotEvent>();
             m_runner.pieces = {"# Generated\n", "- Rewritten notes.\n"};
             model.setSummaryBody(QStringLiteral("- edited, about to be replaced"));
             model.setPrivateNotes(QStringLiteral("typed before"));
             model.summary().regenerateSummary();
             advance(0.1);
             model.setMeetingName(QStringLiteral("Renamed while writing"));
             model.setPrivateNotes(QStringLiteral("typed while writing"));
             advance(MeetingViewModel::kSaveDebounce + 0.1);
             ASSERT_TRUE(writesDone());
             EXPECT_EQ(stored().title, "Renamed while writing") << "the rename waits for nothing";
             EXPECT_EQ(stored().llmResult, "- first point") << "the notes being replaced are held back";
             m_runner.gate->set();
             ASSERT_TRUE(settled());
         },
         "Renamed while writing", "typed while writing", "- Rewritten notes.", "- weekly body"},
        {"close while the notes are written again",
         [&](MeetingViewModel& model) {
             m_runner.gate = std::make_shared<OneShotEvent>();
             m_runner.pieces = {"# Generated\n", "- Rewritten notes.\n"};
             model.setPrivateNotes(QStringLiteral("typed before"));
             model.summary().regenerateSummary();
             advance(0.1);
             model.setMeetingName(QStringLiteral("Renamed, then closed"));
             // The close has to finish while the gate is still shut, so the flush cannot wait for
             // the notes. They arrive afterwards and are stored next to the new name.
             ASSERT_TRUE(closeWindow());
             m_runner.gate->set();
             ASSERT_TRUE(settled());
         },
         "Renamed, then closed", "typed before", "- Rewritten notes.", "- weekly body"},
        {"a stored template chosen while another's notes are written",
         [&](MeetingViewModel& model) {
             m_runner.gate = std::make_shared<OneShotEvent>();
             m_runner.pieces = {"# Generated\n", "- Standup notes.\n"};
             model.setSummaryBody(QStringLiteral("- default notes edited"));
             model.setPrivateNotes(QStringLiteral("typed before"));
             // The runner serves all orderings and keeps counting, so the check below compares
             // with the count taken here and not with 1.
             const int generations = m_runner.generations;
             model.summary().selectTemplate(QStringLiteral("standup"));
             advance(0.1);
             // Makes sure the run really is under way and held at the gate; otherwise the next
             // choice would interrupt nothing and the scenario would pass without testing it.
             ASSERT_EQ(m_runner.generations, generations + 1) << "the notes are not being written";
             ASSERT_TRUE(model.isSummaryBusy());
             ASSERT_TRUE(model.canChangeTemplate());
             // Choosing stored notes gives up the running generation. The session must be free at
             // once, with the gate still shut, so that the weekly notes can be edited straight
             // away.
             model.summary().selectTemplate(QStringLiteral("weekly"));
             EXPECT_EQ(model.displayedTemplateKey(), QString("weekly"));
             EXPECT_EQ(model.session().summaryBody, "- weekly body");
             EXPECT_FALSE(model.isSummaryBusy());
             EXPECT_FALSE(model.locked());
             model.setSummaryBody(QStringLiteral("- weekly notes edited"));
             // The abandoned answer is let through only now. It must change neither the shown
             // notes nor the file, where a "standup" entry would betray it.
             m_runner.gate->set();
             ASSERT_TRUE(settled());
             EXPECT_EQ(model.displayedTemplateKey(), QString("weekly"));
             EXPECT_EQ(model.session().summaryBody, "- weekly notes edited");
             ASSERT_TRUE(closeWindow());
             EXPECT_FALSE(stored().templateSummary(QString("standup")).has_value()) << "given-up notes were stored";
             EXPECT_EQ(stored().templateKey, "weekly");
         },
         "Planning", "typed before", "- default notes edited", "- weekly notes edited"},
        {"notes asked for again while a template's are written",
         [&](MeetingViewModel& model) {
             m_runner.gate = std::make_shared<OneShotEvent>();
             m_runner.pieces = {"# Generated\n", "- Rewritten notes.\n"};
             model.setPrivateNotes(QStringLiteral("typed before"));
             const int generations = m_runner.generations;
             model.summary().selectTemplate(QStringLiteral("standup"));
             advance(0.1);
             ASSERT_EQ(m_runner.generations, generations + 1) << "the notes are not being written";
             ASSERT_TRUE(model.canChangeTemplate());
             // Given up, the template's run puts the notes shown before back: written again, they are the default's.
             model.summary().regenerateSummary();
             EXPECT_FALSE(model.displayedTemplateKey().has_value());
             EXPECT_TRUE(model.isSummaryBusy());
             m_runner.gate->set();
             ASSERT_TRUE(settled());
             EXPECT_EQ(model.session().summaryBody, "- Rewritten notes.");
             EXPECT_FALSE(model.displayedTemplateKey().has_value());
             ASSERT_TRUE(closeWindow());
             EXPECT_FALSE(stored().templateSummary(QString("standup")).has_value()) << "given-up notes were stored";
             EXPECT_FALSE(stored().templateKey.has_value());
         },
         "Planning", "typed before", "- Rewritten notes.", "- weekly body"},
        {"input method composing, then close",
         [&](MeetingViewModel& model) {
             pane = std::make_unique<MeetingPrivateNotesPane>(model, bus);
             pane->resize(600, 400);
             pane->show();
             QApplication::processEvents();
             sendInputMethod(QStringLiteral("typed "), QString());
             // Committed while the next word is still being composed: the
             // committed part is the user's text already.
             sendInputMethod(QStringLiteral("and "), QStringLiteral("compo"));
             advance(MeetingViewModel::kSaveDebounce + 0.1);
             ASSERT_TRUE(writesDone());
             EXPECT_EQ(stored().privateNotes, "typed and ");
             // Nothing is committed here: "composed" just takes the place of "compo". The close
             // has to turn it into text, so "typed and " becomes "typed and composed".
             sendInputMethod(QString(), QStringLiteral("composed"));
             ASSERT_TRUE(closeWindow());
         },
         "Planning", "typed and composed", "- first point", "- weekly body"},
        {"title composing, then close",
         [&](MeetingViewModel& model) {
             pane = std::make_unique<MeetingPrivateNotesPane>(model, bus);
             pane->resize(600, 400);
             pane->show();
             QApplication::processEvents();
             QPlainTextEdit* title = pane->titleField().editor();
             // The composed text goes in at the cursor, so the cursor is put behind "Planning" for
             // the close to produce "Planning review".
             title->moveCursor(QTextCursor::End);
             QInputMethodEvent composing(QStringLiteral(" review"), {});
             QApplication::sendEvent(title, &composing);
             ASSERT_EQ(model.session().name, "Planning") << "composing text is not typed text yet";
             ASSERT_TRUE(closeWindow());
         },
         "Planning review", "", "- first point", "- weekly body"},
    };
    for (const Ordering& ordering : orderings) {
        SCOPED_TRACE(ordering.name);
        // A new model and a newly saved meeting for each ordering, before its steps receive the
        // model.
        reopen();
        ordering.steps(*m_model);
        ASSERT_TRUE(writesDone());
        const auto onDisk = stored();
        // An absent value is read as empty, so the private notes of the title scenario may be
        // missing or empty. The conversion to standard strings gives readable text in a failure
        // message.
        EXPECT_EQ(onDisk.title.value_or(QString()).toStdString(), ordering.title.toStdString());
        EXPECT_EQ(onDisk.privateNotes.value_or(QString()).toStdString(), ordering.privateNotes.toStdString());
        EXPECT_EQ(onDisk.llmResult.value_or(QString()).toStdString(), ordering.defaultNotes.toStdString());
        const auto weekly = onDisk.templateSummary(QString("weekly"));
        ASSERT_TRUE(weekly.has_value());
        EXPECT_EQ(weekly->body, ordering.weeklyNotes);
        // The pane refers to the model that the next reopen() destroys, so it has to go before
        // that. The gate is dropped too, as a later ordering without one expects no held-back
        // answer.
        pane.reset();
        m_runner.gate.reset();
    }
}

/// The lines of `edit` that hold text but show none of it: no pixel of the
/// line's place differs clearly from the editor's background.
QStringList linesDrawnBlank(MarkdownTextEdit& edit)
{
    // A fixed 32-bit format makes equal colours equal numbers, which the counting below relies on.
    const QImage image = edit.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent colour is taken as the background. This holds as long as plain ground
    // covers more pixels than any single text colour.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const qreal ratio = image.devicePixelRatio();
    const QPointF scrolled(edit.horizontalScrollBar()->value(), edit.verticalScrollBar()->value());
    QStringList blank;
    QTextDocument* document = edit.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        // Layout coordinates less the scroll offset are viewport coordinates, and times the device
        // pixel ratio they are image pixels. A block scrolled wholly out of view keeps no pixels
        // after the clipping and is reported as blank, so the text under test has to fit the
        // viewport. A wrapped paragraph is one block, and ink in any of its rows is enough.
        const QRectF place = document->documentLayout()->blockBoundingRect(block).translated(-scrolled);
        const QRect pixels = QRectF(place.topLeft() * ratio, place.size() * ratio).toAlignedRect() & image.rect();
        bool inked = false;
        // Ink means a grey more than 40 steps from the background: on a ground of 255 a pixel of
        // 214 counts and one of 215 does not. That leaves out very faint traces of text. The
        // search ends at the first such pixel.
        for (int y = pixels.top(); y <= pixels.bottom() && !inked; ++y)
            for (int x = pixels.left(); x <= pixels.right() && !inked; ++x)
                inked = std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 40;
        if (!inked)
            blank << block.text();
    }
    return blank;
}

// The notes a template writes reach the window a few characters at a time;
// once they are there, every line of them is drawn, as the window goes on
// to its ready state.
TEST_F(MeetingViewModelTemplatesTest, ATemplatesNewNotesAreDrawnWholeOnceTheyExist)
{
    velmomarkdown::LocalCommandBus bus;
    // The pane is given the fixture's fake clock, so advance() moves its reveal along in steps the
    // test chooses.
    MeetingSummaryPane pane(*m_model, bus, 400, false, nullptr, [this] { return m_clock.now(); });
    pane.resize(500, 700);
    pane.show();
    ASSERT_TRUE(waitUntil([&] { return pane.isVisible(); }));
    m_runner.pieces = {"# Generated\n", "- Ann finished the importer.\n", "- Bob reviewed the migration plan.\n",
                       "- Cleo ships the release on Friday.\n"};
    // The finished body: the pieces joined, without the heading and the last line break. Equality
    // with it tells the loop that the notes are complete.
    const QString notes =
        "- Ann finished the importer.\n- Bob reviewed the migration plan.\n- Cleo ships the release on Friday.";
    // Notes of the user's own make the short transcript enough to write from.
    m_model->setPrivateNotes(QStringLiteral("typed just before"));
    m_model->summary().selectTemplate(QStringLiteral("standup"));
    MarkdownTextEdit* edit = nullptr;
    // Fake seconds since the complete notes were first seen, with -1 for not yet. The first such
    // pass sets 0 and later ones add 0.02, so about 100 more passes make up the 2 s watched.
    double existedFor = -1;
    QElapsedTimer waited;
    waited.start();
    // Two clocks bound the loop: 2 s of fake time with the notes in place end it normally, 60 s of
    // real time end it when they never arrive.
    while (existedFor < 2.0 && waited.elapsed() < 60000) {
        // The summary stage answers on the real event loop, the window's reveal on the fake clock.
        spinFor(1);
        advance(0.02);
        if (m_model->session().summaryBody != notes || m_model->isStreamingSummary())
            continue;
        existedFor = existedFor < 0 ? 0 : existedFor + 0.02;
        edit = &pane.summaryEditor().editor().textEdit();
        ASSERT_TRUE(edit->isVisible()) << existedFor << " s after the notes were there";
        // Exactly one occurrence: the text must be neither missing nor inserted twice while the
        // window passes from streaming to ready.
        ASSERT_EQ(edit->toPlainText().count(QStringLiteral("finished the importer")), 1)
            << edit->toPlainText().toStdString();
        EXPECT_TRUE(edit->toPlainText().contains(QStringLiteral("ships the release on Friday")));
        // The last characters fade in over their first moments.
        if (existedFor < AppendedTextFade::kDuration)
            continue;
        const QStringList blank = linesDrawnBlank(*edit);
        ASSERT_TRUE(blank.isEmpty()) << existedFor << " s after the notes were there, drawn blank: "
                                     << blank.join(QStringLiteral(" | ")).toStdString();
    }
    // Tells the two ways out of the loop apart; a value below 2 means that the real time ran out.
    EXPECT_GE(existedFor, 2.0) << "the notes never stood in the window; it shows "
                               << m_model->session().summaryBody.toStdString();
    ASSERT_TRUE(settled());
}

} // namespace
} // namespace velm::test
