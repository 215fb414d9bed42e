// The meeting window's content in the gallery, in a real meeting window.
#include "MeetingWindowContentGallery.h"

#include "AuroraGallery.h"

#include "../ui/meeting/notes/MeetingDetailsServices.h"
#include "cloud/Vault.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingRecordingWarnings.h"
#include "ui/meeting/window/MeetingReviewWindowController.h"
#include "ui/meeting/window/MeetingTemplatesLayer.h"
#include "ui/meeting/window/MeetingWarningBanner.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Delays run on real Qt timers while the time read is always 0, so delayed work still happens but
// no time seems to pass between two readings.
MeetingTiming contentStillTiming()
{
    return {DelayScheduler::qtTimers(), [] { return 0.0; }};
}

// The one point in time that the saved meeting, the live recording and the toolbar's clock all
// build on. It is in UTC, so the time zone of the machine does not shift it.
const QDateTime kStarted(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

// Covers headings, plain bullets, emphasis and a task list with two of three tasks done.
const QString kContentSummary =
    QStringLiteral("## Decisions\n\n- Launch moves to *June 4*\n- Budget stays as planned\n\n## Tasks\n\n"
                   "- [x] Send the draft to legal\n- [ ] Book the venue\n- [x] Share the slides");

// Lets the window close when asked and ignores the other events. The window is built with a
// reference to it, so it belongs to the stage and not to a single call.
class NoDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override { return true; }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override {}
};

/// A saved meeting in a temporary history.
struct ContentStage {
    // The order of the members matters. The folder comes first because the paths below are built
    // from it, and it is destroyed last, after the database and the history that use files in it.
    // Likewise the repository needs the database and the centre, and the history needs the
    // repository, the centre and the writer.
    QTemporaryDir folder;
    DatabaseManager database{QDir(folder.path()).filePath("db/velmorandine.sqlite")};
    NotificationCenter center;
    RecordingRepository repository{database, &center};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, QDir(folder.path()).filePath("recordings")};
    test::MeetingDetailsServices details{history};
    // The window's options keep a plain pointer to this, so a stage has to be declared before its
    // window and outlive it.
    CompositorStatus compositor{std::make_unique<SettableCompositorWatch>(true)};
    NoDelegate delegate;

    // Runs once all members are built, so the database is open before a scene can load a meeting.
    ContentStage() { database.open(); }

    // Writes the metadata to disk and reads the recording back from its folder, so a scene gets a
    // meeting that went through the saved form. Without private notes it has four segments; with
    // them it becomes a long meeting.
    Recording meeting(const QString& privateNotes = {})
    {
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(kStarted);
        metadata.kind = RecordingKind::meeting;
        // In milliseconds: 754 seconds, or 12:34, the same span that the toolbar's clock is ahead
        // of the start.
        metadata.duration = 754000;
        metadata.title = QStringLiteral("Weekly planning");
        metadata.llmResult = kContentSummary;
        metadata.segments = {
            {.text = "Shall we start with the launch date?", .start = 0, .end = 4, .speaker = 0},
            {.text = "Legal needs the draft first, so June works.", .start = 5, .end = 9, .speaker = 1},
            {.text = "Then June 4 it is. Who books the venue?", .start = 10, .end = 14, .speaker = 0},
            {.text = "I will, once the budget is signed off.", .start = 15, .end = 19, .speaker = 1}};
        metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}};
        if (!privateNotes.isEmpty()) {
            // A long meeting: notes and transcript both scroll.
            metadata.privateNotes = privateNotes;
            // Adds 20 segments to the four above, in the same rhythm of 4 seconds of speech and 1
            // of silence. The first runs from 20 to 24 and the last from 115 to 119, with the two
            // speakers taking turns.
            for (int i = 0; i < 20; ++i)
                metadata.segments.push_back(
                    {.text = QStringLiteral("Point %1: the venue, the budget and the draft.").arg(i + 1),
                     .start = 20.0f + 5.0f * float(i),
                     .end = 24.0f + 5.0f * float(i),
                     .speaker = i % 2});
        }
        // The folder is named after the start in Unix seconds: 1714554000 is 1 May 2024, 9:00 UTC.
        // It lies inside the folder given to the history and has to exist before the writer runs.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("recordings/1714554000"));
        QDir().mkpath(path);
        writer.write(path, metadata);
        return Recording::fromFolder(path);
    }

    // Loads the saved meeting and then sets the summary to ready, unlocked and playable. These
    // come after the load so that they hold whatever it left. A scene that wants another state,
    // such as a summary in processing, sets it on the returned model. The model points to this
    // stage's history and centre and must not outlive them.
    std::unique_ptr<MeetingViewModel> review(const QString& privateNotes = {})
    {
        auto model = std::make_unique<MeetingViewModel>(false, false, contentStillTiming(),
                                                        MeetingViewModelServices{&history, &center, nullptr});
        model->loadReviewRecording(meeting(privateNotes));
        model->setSummaryStatus(SummaryStatus::ready);
        model->setLocked(false);
        model->setPlaybackUnavailable(false);
        return model;
    }

    // Replaces what would differ between two runs or need more services: motion is reduced, the
    // clock and the glow are constant, and the share card and the templates editor are simple
    // widgets. The details use this stage's services, so the stage must outlive the window. A
    // scene may add a vault or warnings to the result before it builds the window.
    MeetingWindowView::Dependencies dependencies()
    {
        MeetingWindowView::Dependencies deps;
        deps.split.reduceMotion = true;
        deps.details.emplace(details.dependencies());
        // 754 seconds after 9:00, so the toolbar reads 9:12:34 UTC at each call.
        deps.toolbar.now = [] { return kStarted.addSecs(12 * 60 + 34); };
        deps.toolbar.hasSummaryMode = [] { return true; };
        deps.glow = [](QWidget* parent) { return makeFixedProcessingGlow(parent, 2.5); };
        deps.makeShareCard = [](QWidget* parent, MeetingViewModel&, std::function<void()>) {
            return new QWidget(parent);
        };
        deps.makeTemplatesEditor = [](QWidget* parent, bool, bool, MeetingTemplatesModal::Apply) {
            // A stand-in for the templates editor: its list of templates.
            auto* editor = new QWidget(parent);
            auto* rows = new QVBoxLayout(editor);
            rows->setContentsMargins(0, 0, 0, 0);
            for (const char* name : {"Standard summary", "Stand-up", "One-on-one", "Customer call"}) {
                auto* row = new QLabel(QString::fromLatin1(name), editor);
                // By default a label guesses whether its text is rich text. This shows the name as
                // written.
                row->setTextFormat(Qt::PlainText);
                rows->addWidget(row);
            }
            // Takes up the spare height, so the rows stay together at the top.
            rows->addStretch(1);
            return editor;
        };
        return deps;
    }

    // Builds and shows a window 640 points high. The model is taken by reference and the delegate
    // and compositor belong to the stage, so callers declare stage, model and window in that order
    // and the window goes first.
    std::unique_ptr<MeetingPanelWindow> window(MeetingViewModel& model, MeetingWindowView::Dependencies deps,
                                               ColorScheme scheme, int width = 900)
    {
        MeetingPanelWindow::Options options;
        options.compositor = &compositor;
        options.screens = [] { return QList<ScreenArea>{}; };
        // The factory refers to this function's parameter and moves out of it, so it is good for
        // one call and only while this function runs.
        auto window = MeetingWindowView::makeWindow(model, delegate, options,
                                                    [&deps](MeetingPanelWindow&) { return std::move(deps); });
        window->setPalette(paletteFor(scheme));
        window->resize(width, 640);
        window->show();
        // Lets the events from showing and resizing be handled, so the caller gets a window that
        // has had a first turn of layout.
        QCoreApplication::processEvents();
        return window;
    }
};

// Only for windows whose content is a MeetingWindowView, as those from the stage are. The cast
// gives null for other content, and the result is used directly.
MeetingWindowView& contentOf(MeetingPanelWindow& window)
{
    return *qobject_cast<MeetingWindowView*>(window.content());
}

/// Whether the warning strip came and the column gave it the height of its
/// wrapped message (a layout pass after it showed).
bool bannerLaidOut(MeetingWarningBanner& banner)
{
    // Waiting runs the event loop, which lets the late layout pass happen. The message must lie
    // wholly inside the strip and be as high as its text needs at its width: a label 20 high whose
    // wrapped text needs 40 keeps the wait going. After 2 seconds without success this returns
    // false, and the callers then take no shot.
    return QTest::qWaitFor(
        [&] {
            const QLabel* message = banner.messageLabel();
            return banner.isVisible() &&
                   banner.rect().contains(QRect(message->mapTo(&banner, QPoint(0, 0)), message->size())) &&
                   message->height() >= message->heightForWidth(message->width());
        },
        2000);
}

// Unlike the review scenes, these build the model directly, with no saved meeting. Its state is
// complete before the window exists, so the first layout already shows it.
void shootLive(const Shooter& shoot, ColorScheme scheme)
{
    {
        ContentStage stage;
        MeetingViewModel model(true, false, contentStillTiming(),
                               MeetingViewModelServices{&stage.history, &stage.center});
        model.setStartError(QStringLiteral("Couldn't start the recording: another application holds the "
                                           "microphone. Close it and try again."));
        auto window = stage.window(model, stage.dependencies(), scheme);
        shoot(QStringLiteral("meeting-window"), QStringLiteral("idle-start-error"), *window);
    }
    {
        ContentStage stage;
        MeetingViewModel model(true, false, contentStillTiming(),
                               MeetingViewModelServices{&stage.history, &stage.center});
        model.setPhase(MeetingPhase::recording);
        // With the toolbar's constant clock this puts the recording 12 minutes and 34 seconds in.
        model.setRecordingStartedAt(kStarted);
        // The session is a copy, so the changes reach the model only through setSession below.
        MeetingSession session = model.session();
        session.segments = {{1, {0, "Ann", {}, 0}, 0, "Shall we start with the launch date?", {}},
                            {2, {1, "Bob", {}, 1}, 5, "Legal needs the draft first, so June works.", {}},
                            {3, {0, "Ann", {}, 0}, 10, "Then June 4 it is. Who books the venue?", {}}};
        session.privateNotes = QStringLiteral("Ask about the **launch date**\n\n- budget for Q3");
        model.setSession(session);
        // As many as there are segments, so none is held back.
        model.setRevealedSegments(3);
        model.setShowSpeakers(true);
        auto window = stage.window(model, stage.dependencies(), scheme);
        shoot(QStringLiteral("meeting-window"), QStringLiteral("recording-live-transcript"), *window);
    }
}

void shootReview(const Shooter& shoot, ColorScheme scheme)
{
    {
        ContentStage stage;
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        // Overrides the ready status that review() has set, so it has to come after that call.
        model->setSummaryStatus(SummaryStatus::processing);
        model->setShowAurora(true);
        auto window = stage.window(*model, stage.dependencies(), scheme);
        shoot(QStringLiteral("meeting-window"), QStringLiteral("processing-glow"), *window);
    }
    {
        // Just after End, shown as panes: the private notes have faded and
        // the line says that the notes are being written.
        ContentStage stage;
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::panes);
        model->setSummaryStatus(SummaryStatus::processing);
        model->setShowAurora(true);
        auto window = stage.window(*model, stage.dependencies(), scheme);
        shoot(QStringLiteral("meeting-window"), QStringLiteral("writing-notes-panes"), *window);
    }
    // Two modes at two widths one point apart give four shots, with names such as
    // review-panes-720. Each has a stage of its own, so no shot inherits state from the one
    // before.
    for (const auto mode : {MeetingContentMode::summary, MeetingContentMode::panes}) {
        for (const int width : {721, 720}) {
            ContentStage stage;
            auto model = stage.review();
            model->setContentMode(mode);
            model->setShowSpeakers(true);
            auto window = stage.window(*model, stage.dependencies(), scheme, width);
            shoot(QStringLiteral("meeting-window"),
                  QStringLiteral("review-%1-%2")
                      .arg(mode == MeetingContentMode::summary ? "summary" : "panes")
                      .arg(width),
                  *window);
        }
    }
}

/// Private notes long enough to scroll in a 640-point window.
QString longPrivateNotes()
{
    // 24 bullets and a closing line make 25 lines. The closing text differs from the bullets, so a
    // shot scrolled to the end can be told by it.
    QStringList lines;
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("- Follow-up point %1 for the launch").arg(i);
    lines << QStringLiteral("Last line of the notes");
    return lines.join(QLatin1Char('\n'));
}

void shootScrolled(const Shooter& shoot, ColorScheme scheme)
{
    // The second value is the share of each bar's range to scroll to: 1.0 is the end and gives
    // "to-end", anything below gives "midway". The product is cut to a whole number, so a maximum
    // of 301 at 0.5 becomes 150.
    for (const auto& [mode, place] :
         {std::pair{MeetingContentMode::summary, 1.0}, std::pair{MeetingContentMode::panes, 1.0},
          std::pair{MeetingContentMode::summary, 0.5}, std::pair{MeetingContentMode::panes, 0.5}}) {
        ContentStage stage;
        auto model = stage.review(longPrivateNotes());
        model->setContentMode(mode);
        model->setShowSpeakers(true);
        auto window = stage.window(*model, stage.dependencies(), scheme);
        // The notes' height settles over a few turns of layout requests.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        // The notes pane's and the transcript's scroll bars; the editors inside do not scroll.
        for (ThinScrollBar* bar : window->findChildren<ThinScrollBar*>())
            if (bar->isVisible())
                bar->setValue(int(bar->maximum() * place));
        // Handles the events that moving the bars has caused before the picture is taken.
        QCoreApplication::processEvents();
        shoot(QStringLiteral("meeting-window"),
              QStringLiteral("review-%1-scrolled-%2")
                  .arg(mode == MeetingContentMode::summary ? "summary" : "panes", place < 1 ? "midway" : "to-end"),
              *window);
    }
}

// Shows what can lie over or on top of the window: the templates editor, the organisation's lock,
// three warnings and the merge question. Where a cover appears with a delay or may be absent, the
// scene checks for it and leaves the shot out if it did not come.
void shootCovers(const Shooter& shoot, ColorScheme scheme)
{
    {
        ContentStage stage;
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        auto window = stage.window(*model, stage.dependencies(), scheme);
        // Set once the window is there, so the editor opens over a window already on screen.
        model->setShowingTemplatesEditor(true);
        // Once it has faded in.
        MeetingTemplatesModal* modal = contentOf(*window).templatesLayer().modal();
        // The modal carries a graphics effect while it fades, so the effect being gone marks the
        // end of the fade. The null check has to come first, as the wait looks into the modal.
        if (modal && QTest::qWaitFor([&] { return !modal->graphicsEffect(); }, 2000))
            shoot(QStringLiteral("meeting-window"), QStringLiteral("templates-modal"), *window);
    }
    {
        ContentStage stage;
        // The defaults and the store live in memory, so the scene leaves the user's own settings
        // alone. They are declared before the vault that refers to them, and all three before the
        // window.
        UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
        InMemorySecureStore store;
        Vault vault{store, defaults};
        OrganizationVaultData policy;
        policy.organization = {QStringLiteral("org"), QStringLiteral("Acme"), QStringLiteral("acme"), {}};
        policy.recordSystemAudioEnabled = false;
        // Blocks until the coroutine is done, so the policy is in the vault before the window is
        // built.
        QCoro::waitFor(vault.setOrganizationPolicy(policy));
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        MeetingWindowView::Dependencies deps = stage.dependencies();
        deps.vault = &vault;
        auto window = stage.window(*model, std::move(deps), scheme);
        shoot(QStringLiteral("meeting-window"), QStringLiteral("organization-lock"), *window);
    }
    {
        ContentStage stage;
        // Declared before the window because the dependencies carry its address.
        WarningState warnings(nullptr);
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        MeetingWindowView::Dependencies deps = stage.dependencies();
        deps.warnings = &warnings;
        auto window = stage.window(*model, std::move(deps), scheme);
        // Presented after the window is shown, so the strip comes in as a change to a window
        // already laid out. That is why its layout has to be waited for.
        warnings.present(WarningConfig::lidClosed(), false, {}, {});
        MeetingWarningBanner* banner = contentOf(*window).warningBanner();
        if (bannerLaidOut(*banner))
            shoot(QStringLiteral("meeting-window"), QStringLiteral("in-window-warning"), *window);
    }
    {
        // A chunk the speech server refused while the meeting records.
        ContentStage stage;
        WarningState warnings(nullptr);
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        MeetingWindowView::Dependencies deps = stage.dependencies();
        deps.warnings = &warnings;
        auto window = stage.window(*model, std::move(deps), scheme);
        // The warning's content is built from the kind of failure and the server's answer. The
        // model behind it is still the saved meeting in review.
        warnings.present(MeetingRecordingWarnings::configFor(
                             {MeetingRecordingFailure::Kind::chunkNotTranscribed,
                              QStringLiteral("The speech server answered 503 Service Unavailable.")}),
                         false, {}, {});
        MeetingWarningBanner* banner = contentOf(*window).warningBanner();
        if (bannerLaidOut(*banner))
            shoot(QStringLiteral("meeting-window"), QStringLiteral("recording-failure-warning"), *window);
    }
    {
        // A saved meeting whose meta.json cannot be read, with its audio.
        ContentStage stage;
        WarningState warnings(nullptr);
        auto model = stage.review();
        model->setContentMode(MeetingContentMode::summary);
        MeetingWindowView::Dependencies deps = stage.dependencies();
        deps.warnings = &warnings;
        auto window = stage.window(*model, std::move(deps), scheme);
        // The reason is passed as text, so no damaged file is needed: the meeting loaded above can
        // be read.
        warnings.present(MeetingReviewWindowController::damageWarning(
                             QStringLiteral("its meta.json could not be read (unterminated object)"), true, true),
                         false, {}, {});
        MeetingWarningBanner* banner = contentOf(*window).warningBanner();
        if (bannerLaidOut(*banner))
            shoot(QStringLiteral("meeting-window"), QStringLiteral("damaged-meeting-warning"), *window);
    }
    {
        ContentStage stage;
        auto model = stage.review();
        auto window = stage.window(*model, stage.dependencies(), scheme);
        // The last segment belongs to Bob, and Ann is already the name of the other speaker.
        // Giving Bob that name makes two speakers share it, which raises the question of merging
        // them.
        model->speakers().renameSpeaker(model->session().segments.back().speaker, QStringLiteral("Ann"));
        QCoreApplication::processEvents();
        // The pointer is null if no question came up, and then there is no shot. The box is a
        // window of its own, so it gets the scheme's palette and its size here.
        if (QMessageBox* box = contentOf(*window).mergeDialogue()) {
            box->setPalette(paletteFor(scheme));
            box->adjustSize();
            shoot(QStringLiteral("meeting-window"), QStringLiteral("merge-confirmation"), *box);
            // Turns the merge down and closes the box while the window and the model are still
            // alive.
            box->reject();
        }
    }
}

} // namespace

// Takes up to 18 shots, all in the group "meeting-window": 2 live, 6 in review, 4 scrolled and 6
// with covers. Each scene builds its own stage, model and window, so the four calls do not depend
// on their order.
void shootMeetingWindowContent(const Shooter& shoot, ColorScheme scheme)
{
    shootLive(shoot, scheme);
    shootReview(shoot, scheme);
    shootScrolled(shoot, scheme);
    shootCovers(shoot, scheme);
}

} // namespace velm::gallery
