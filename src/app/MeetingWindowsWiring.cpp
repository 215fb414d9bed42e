/*
 * Makes the live and review meeting windows on first use and carries the application's requests to
 * them. live() and review() build one controller apiece and give it callbacks that return here for
 * the view model, the window surface and audio playback. Those callbacks look at m_live, m_review
 * and m_genie when they run, so the order in which these are set and torn down matters. The
 * constructor also ties the meeting manager to the quit, while requestQuit() puts its questions to
 * the user one after another before it lets the Quit go on.
 */
#include "app/MeetingWindowsWiring.h"

#include "app/MeetingManagerLiveControls.h"
#include "history/HistoryManager.h"
#include "meeting/MeetingManager.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/session/MeetingPlaybackEngine.h"
#include "meeting/session/MeetingPreparedAudio.h"
#include "platform/linux/PulseStreamingPlayback.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/meeting/MeetingLiveBridge.h"
#include "ui/meeting/MeetingManagerLiveSource.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"
#include "ui/meeting/window/DynamicRecorderGeniePill.h"
#include "ui/meeting/window/MeetingPanelWindow.h"
#include "ui/meeting/window/MeetingReviewWindowController.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MeetingWindowGenie.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "ui/meeting/window/MotionGenieTransition.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace velm {

namespace {

/// Decodes finished meetings' audio for playback, one at a time, into the
/// private playback folder. Shared by both windows for the process.
struct PlaybackPreparation {
    SerialExecutor executor{QStringLiteral("meetingPlayback")};
    MeetingPlaybackFolder folder;
};

std::shared_ptr<PlaybackPreparation> playbackPreparation()
{
    // Held weakly, so the executor and the folder last as long as some prepare function owns them.
    // When the last one goes they are destroyed, and the next call makes a new pair. The check and
    // the assignment take no lock, so call this on the main thread.
    static std::weak_ptr<PlaybackPreparation> shared;
    std::shared_ptr<PlaybackPreparation> preparation = shared.lock();
    if (!preparation) {
        preparation = std::make_shared<PlaybackPreparation>();
        shared = preparation;
    }
    return preparation;
}

auto prepareAudioFunction()
{
    // The captured shared pointer is what keeps the executor and the folder alive; copies of the
    // function share them.
    return [preparation = playbackPreparation()](QString audioPath, std::stop_token stop) {
        return MeetingPreparedAudio::prepare(preparation->executor, preparation->folder, std::move(audioPath),
                                             std::move(stop));
    };
}

/// A meeting still recording when the application quits is stopped and
/// stored; one whose finishing takes longer than this is left to the next
/// launch's recovery (its notes are on disk already).
constexpr int kQuitStopLimitMs = 8000;
/// The session may take the process any moment after it said it ends.
constexpr int kSessionEndStoreLimitMs = 4000;

// The pointer is taken by value so that it lives in the coroutine's frame across the wait; a
// reference could dangle once the caller has returned.
QCoro::Task<void> stopRecordingMeetingForQuit(QPointer<MeetingManager> manager)
{
    if (!manager || manager->state() != MeetingManager::State::recording)
        co_return;
    manager->stopMeeting();
    // A stop that ends at once has already left the manager idle. Waiting for meetingFinished then
    // would use up the whole 8 seconds for a signal that has passed.
    if (manager->state() == MeetingManager::State::idle)
        co_return;
    auto finished =
        qCoro(manager.data(), &MeetingManager::meetingFinished, std::chrono::milliseconds(kQuitStopLimitMs));
    // Empty when the time limit ran out before the signal came.
    const auto stored = co_await finished;
    if (!stored)
        logMessage(QStringLiteral("[Meeting] still finishing at quit; the next launch recovers it"));
}

// Each engine gets a playback output of its own, so the live and review windows do not share one.
std::unique_ptr<MeetingPlaybackEngine> makePlaybackEngine(const MeetingPreparedAudio& prepared, bool ownsFile)
{
    return MeetingPlaybackEngine::create(prepared, ownsFile, std::make_unique<PulseStreamingPlayback>());
}

} // namespace

// The source and the controls read m_deps, not the parameter, which has been moved from by then.
// This relies on m_deps being declared before them.
MeetingWindowsWiring::MeetingWindowsWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_source(std::make_unique<MeetingManagerLiveSource>(m_deps.manager)),
      m_controls(std::make_unique<MeetingManagerLiveControls>(m_deps.manager))
{
    // Both quit hooks hold a QPointer to the manager and not this object, so they can still run
    // after the windows are gone. This one is a coroutine that the quit can wait for; the next is
    // a plain call with the shorter limit.
    m_deps.quit.setStopRecordingMeeting(
        [manager = QPointer(&m_deps.manager)] { return stopRecordingMeetingForQuit(manager); });
    m_deps.quit.setStoreRecordingMeetingAtOnce([manager = QPointer(&m_deps.manager)] {
        if (manager)
            manager->finishAtOnce(std::chrono::milliseconds(kSessionEndStoreLimitMs));
    });
    // The editor takes both services by reference, so with one missing there is no editor.
    if (m_deps.templates && m_deps.suggestions)
        m_templatesEditor = std::make_unique<MeetingTemplatesEditorFactory>(
            MeetingTemplatesEditorFactory::Services{*m_deps.templates, *m_deps.suggestions});
}

// reset() empties the pointer before it deletes the object, so a callback that tests m_live or
// m_review during the teardown finds null. The other members, such as the services and the genie's
// pill, are still there at that point.
MeetingWindowsWiring::~MeetingWindowsWiring()
{
    // The windows go before the controllers they report to, the genie
    // before the live controller it moves.
    m_review.reset();
    m_genie.reset();
    m_live.reset();
}

std::unique_ptr<MeetingViewModel> MeetingWindowsWiring::makeViewModel(Kind kind)
{
    MeetingViewModelServices services;
    services.history = m_deps.history;
    services.notifications = &m_deps.bus;
    services.share = m_deps.share;
    services.regeneration = m_deps.regeneration;
    services.templates = m_deps.templates;
    // A review model gets no controls, since it shows a saved meeting and has no recording to
    // steer.
    if (kind == Kind::live)
        services.controls = m_controls.get();
    if (const MeetingTemplateManager* templates = m_deps.templates) {
        // The name is looked up at each call, so a renamed template shows its new name and an
        // unknown key gives none.
        services.templateName = [templates](const QString& key) -> std::optional<QString> {
            if (const std::optional<MeetingTemplate> found = templates->templateForKey(key))
                return found->name;
            return std::nullopt;
        };
    }
    auto model = std::make_unique<MeetingViewModel>(kind == Kind::live, false, MeetingTiming::system(), services);
    // The quit participant gets a reference; ownership goes to the caller. Registering here covers
    // the models of both windows.
    m_deps.quit.addModel(*model);
    return model;
}

std::unique_ptr<MeetingWindowSurface> MeetingWindowsWiring::makeSurface(Kind kind, MeetingViewModel& model,
                                                                        MeetingWindowDelegate& delegate)
{
    // A supplied factory replaces the whole window, so none of the options or content below apply
    // to it.
    if (m_deps.makeSurface)
        return m_deps.makeSurface(kind, model, delegate);
    MeetingPanelWindow::Options options;
    // The two names differ, so the windows' saved frames do not overwrite each other.
    options.autosaveName = QString::fromLatin1(kind == Kind::live ? kLiveFrameName : kReviewFrameName);
    options.title = kind == Kind::live ? tr("Meeting") : tr("Meeting notes");
    options.defaults = m_deps.defaults;
    return MeetingWindowView::makeWindow(model, delegate, std::move(options), [this, kind](MeetingPanelWindow& window) {
        MeetingWindowView::Dependencies content;
        content.toolbar = toolbarPorts(kind);
        content.templates = m_deps.templates;
        if (m_templatesEditor)
            content.makeTemplatesEditor = m_templatesEditor->maker();
        content.makeShareCard = m_deps.makeShareCard;
        content.vault = m_deps.vault;
        content.account = m_deps.account;
        // emplace copy-constructs the set in place and so needs no assignment operator.
        if (m_deps.details)
            content.details.emplace(*m_deps.details);
        if (kind == Kind::live) {
            content.levels = m_deps.levels;
            // Null without a pill. live() sets m_genie after m_live, so a window made before
            // live() has finished would get no genie.
            content.genie = m_genie.get();
            // The live window is made by its controller, which exists by then.
            if (m_live)
                content.warnings = &m_live->warnings();
        } else if (m_review) {
            content.warnings = &m_review->warnings();
        }
        content.window = &window;
        return content;
    });
}

// Stop, discard, levels and the modal notice are filled in for the live window alone; in a review
// window they stay empty.
MeetingToolbarPorts MeetingWindowsWiring::toolbarPorts(Kind kind)
{
    MeetingToolbarPorts ports;
    if (kind == Kind::live) {
        ports.setModalPresented = [this](bool presented) {
            if (m_live)
                m_live->setModalPresented(presented);
        };
        MeetingManager* manager = &m_deps.manager;
        ports.stopLiveMeeting = [manager] { manager->stopMeeting(); };
        ports.followLevels = m_deps.followLevels;
        ports.discardLiveMeeting = [manager] { manager->discardMeeting(); };
    }
    ports.now = [] { return QDateTime::currentDateTimeUtc(); };
    ports.hasSummaryMode = m_deps.hasSummaryMode;
    if (HistoryManager* history = m_deps.history) {
        // The deletion is started and not waited for. Without a history the port stays empty.
        ports.deleteRecording = [history](const Recording& recording) {
            auto deleting = history->deleteRecording(recording);
            Q_UNUSED(deleting);
        };
    }
    ports.clipboard = m_deps.clipboard;
    return ports;
}

// The controller is made once and kept, so references to it hold until this object is destroyed.
MeetingWindowController& MeetingWindowsWiring::live()
{
    if (m_live)
        return *m_live;
    MeetingWindowController::Dependencies deps{*m_source, m_deps.bus};
    deps.frontmost = m_deps.frontmost;
    deps.activation = m_deps.activation.get();
    // Only an X11 session lets one application hand the focus to another.
    deps.canActivateOthers = QGuiApplication::platformName() == QLatin1String("xcb");
    deps.ownProcess = qint32(QCoreApplication::applicationPid());
    deps.makeViewModel = [this] { return makeViewModel(Kind::live); };
    deps.makeBridge = [this](MeetingViewModel& model) {
        MeetingLiveBridge::Services services;
        services.history = m_deps.history;
        services.prepareAudio = prepareAudioFunction();
        services.makeEngine = makePlaybackEngine;
        // m_live is assigned after the controller's constructor returns and is emptied at
        // teardown; the test makes both moments answer "not visible".
        services.isWindowVisible = [this] { return m_live && m_live->isWindowVisible(); };
        services.isWindowFocused = [this] { return m_live && m_live->isWindowFocused(); };
        return std::make_unique<MeetingLiveBridge>(model, *m_source, MeetingTiming::system(), std::move(services));
    };
    deps.makeWindow = [this](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
        return makeSurface(Kind::live, model, delegate);
    };
    m_live = std::make_unique<MeetingWindowController>(std::move(deps));
    connect(m_live.get(), &MeetingWindowController::windowVisibleChanged, this,
            &MeetingWindowsWiring::liveWindowVisibleChanged);
    // The genie refers to the controller, the transition and the pill, so it is made last. The
    // transition and pill are declared before it and outlive it.
    if (m_deps.pill) {
        m_transition =
            std::make_unique<MotionGenieTransition>(MotionGenieTransition::whenComposited(CompositorStatus::shared()));
        m_geniePill = std::make_unique<DynamicRecorderGeniePill>(*m_deps.pill);
        m_genie = std::make_unique<MeetingWindowGenie>(
            MeetingWindowGenie::Dependencies{*m_live, *m_transition, *m_geniePill, MeetingTiming::system()});
    }
    // Sent once, after the genie is in place: a listener that calls live() or genie() gets the
    // finished objects and starts no second build.
    emit liveMade();
    return *m_live;
}

MeetingReviewWindowController& MeetingWindowsWiring::review()
{
    if (m_review)
        return *m_review;
    MeetingReviewWindowController::Dependencies deps{m_deps.bus};
    // Without a history the loader stays empty.
    if (HistoryManager* history = m_deps.history) {
        // The review builds its own transcript rows; the history's selection
        // keeps its own.
        deps.loadMetadata = [history](Recording recording) {
            return history->loadFullMetadata(std::move(recording), HistoryManager::DisplaySegments::left);
        };
    }
    deps.prepareAudio = prepareAudioFunction();
    deps.makeEngine = makePlaybackEngine;
    deps.makeViewModel = [this] { return makeViewModel(Kind::review); };
    deps.makeWindow = [this](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
        return makeSurface(Kind::review, model, delegate);
    };
    deps.activation = m_deps.activationGuard;
    deps.showAudioFile = [this](const QString& audioPath) {
        // The result is not used. Connecting the task with this as context lets it run on without
        // anyone waiting, and drops the callback if this object goes first.
        auto revealing = m_revealer.reveal(audioPath);
        QCoro::connect(std::move(revealing), this, [](bool) {});
    };
    m_review = std::make_unique<MeetingReviewWindowController>(std::move(deps));
    return *m_review;
}

void MeetingWindowsWiring::showMeetingWindow(bool fresh)
{
    live().showMeetingWindow(fresh);
}

// Works as a loop: an answer about refused typing starts the method again from the top. If both
// windows hold such typing, the first pass asks about the live one, the second about the review
// one, and the third reaches the recording check.
void MeetingWindowsWiring::requestQuit(std::function<void()> quit)
{
    // Typing another view's store refused is asked about over its window
    // first, then the Quit goes on (and asks what else it must).
    MeetingViewModel* liveModel = m_live ? m_live->viewModel() : nullptr;
    // The models are read through the members, not through live() and review(), so a Quit does not
    // build a window just to find nothing in it.
    MeetingViewModel* reviewModel = m_review ? m_review->viewModel() : nullptr;
    // The window must exist as well, because the question is placed over its widget.
    const bool liveRefused = liveModel && liveModel->holdsRefusedTyping() && m_live->window();
    if (liveRefused || (reviewModel && reviewModel->holdsRefusedTyping() && m_review->window())) {
        MeetingWindowSurface* surface = liveRefused ? m_live->window() : m_review->window();
        if (liveRefused)
            showMeetingWindow(false);
        else
            surface->activate();
        MeetingViewModel* asked = liveRefused ? liveModel : reviewModel;
        // The model may be gone by the time the answer comes, hence the QPointer. An answer other
        // than keepMine settles the typing with false.
        m_refusedTyping.ask(surface->widget(), [this, model = QPointer(asked), quit = std::move(quit)](auto answer) {
            if (model)
                model->settleRefusedTyping(answer == MeetingRefusedTypingQuestion::Answer::keepMine);
            requestQuit(quit);
        });
        return;
    }
    using Question = MeetingQuitConfirmation::Question;
    // Held writes count even when no meeting records. An idle manager with nothing held quits at
    // once, and so does one that is still processing; an idle one with held writes asks.
    const bool held = m_deps.manager.holdsRefusedWrites();
    if (!held && m_deps.manager.state() != MeetingManager::State::recording) {
        quit();
        return;
    }
    // Over the meeting's own window, brought back if it was hidden or folded.
    showMeetingWindow(false);
    MeetingWindowSurface* surface = live().window();
    // When a meeting records and writes are held too, the held writes are what the question is
    // about. The surface may be null, and the question then has no window to sit over.
    m_quitConfirmation.ask(surface ? surface->widget() : nullptr, std::move(quit),
                           held ? Question::heldWrites : Question::recording, m_deps.manager.refusedWritesCopy());
}

// Makes the controller if need be. The message lives in the model, so without a model nothing is
// set; nullopt is passed on like a message.
void MeetingWindowsWiring::setStartError(const std::optional<QString>& message)
{
    if (MeetingViewModel* model = live().viewModel())
        model->setStartError(message);
}

void MeetingWindowsWiring::showReview(const Recording& recording, const QString& search)
{
    // One meeting, one window: the live window that shows this meeting (its
    // end, with its notes) is raised, never a second window beside it whose
    // typing the first one's would refuse.
    if (MeetingViewModel* shown = m_live ? m_live->viewModel() : nullptr) {
        const std::optional<Recording>& ended = shown->reviewRecording();
        // Either match is enough. The paths are cleaned first, so "/a/m1/" and "/a//m1" both
        // compare equal to "/a/m1"; links are not resolved.
        if (ended && (ended->id == recording.id ||
                      QDir::cleanPath(ended->folderPath) == QDir::cleanPath(recording.folderPath))) {
            showMeetingWindow(false);
            // A blank search leaves the live window's own search as it was.
            if (!search.trimmed().isEmpty()) {
                shown->setTranscriptSearchOpen(true);
                shown->setTranscriptSearchText(search.trimmed());
                shown->setFoundWords(search.trimmed());
            }
            return;
        }
    }
    review().showReview(recording, search);
}

// Reads m_live directly, so asking does not make the window; before the first use the answer is
// false.
bool MeetingWindowsWiring::isLiveWindowVisible() const
{
    return m_live && m_live->isWindowVisible();
}

} // namespace velm
