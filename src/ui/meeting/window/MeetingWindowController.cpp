#include "ui/meeting/window/MeetingWindowController.h"

#include "history/RecordingSession.h"
#include "platform/ApplicationActivation.h"
#include "ui/meeting/MeetingLiveBridge.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingRecordingDeletion.h"
#include "ui/meeting/window/MeetingRecordingWarnings.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace velm {

MeetingWindowController::MeetingWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_warnings(new MeetingRecordingWarnings(m_deps.session, this))
{
    m_deps.bus.addObserver(QString(notifications::recordingDeleted), this,
                           [this](const Notification& note) { recordingDeleted(note.object); });
}

WarningState& MeetingWindowController::warnings() const
{
    return m_warnings->state();
}

MeetingWindowController::~MeetingWindowController()
{
    // The window's close must not reach a controller that is half gone.
    m_window.reset();
    m_closedWindow.reset();
}

bool MeetingWindowController::isApplicationActive() const
{
    if (m_deps.isApplicationActive)
        return m_deps.isApplicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void MeetingWindowController::showMeetingWindow(bool fresh)
{
    if (!m_discardObserver) {
        m_discardObserver =
            m_deps.bus.addObserver(QString(notifications::meetingDiscarded), this, [this](const Notification&) {
                if (m_window)
                    m_window->closeDirectly();
            });
    }
    if (!m_applicationToRestore)
        rememberFrontmostApplication();
    if (!m_window) {
        if (!m_deps.makeViewModel || !m_deps.makeWindow)
            return;
        if (!m_viewModel) {
            m_viewModel = m_deps.makeViewModel();
            if (m_deps.makeBridge)
                m_bridge = m_deps.makeBridge(*m_viewModel);
            connect(&m_deps.session, &MeetingLiveSource::recordingFailureResolved, m_viewModel.get(),
                    [this](MeetingRecordingFailure::Kind kind) {
                        if (kind == MeetingRecordingFailure::Kind::notesNotSaved && showsSessionsRecord())
                            m_viewModel->editsWriter().refusedEditsStored();
                    });
        }
        m_window = m_deps.makeWindow(*m_viewModel, *this);
        if (!m_window)
            return;
        // A window's warning follows changes only: one told before it existed is told again.
        m_warnings->retell();
        // No text field holds the keyboard when the window first shows.
        m_window->clearFocus();
    }
    m_window->present();
    setWindowVisible(true);
    setWindowFocused(m_window->isKeyWindow());
    if (!fresh || !m_viewModel)
        return;
    if (m_viewModel->phase() != MeetingPhase::idle) {
        if (m_deps.session.state() != MeetingLiveSource::State::idle)
            return; // a meeting is under way: nothing new starts
        m_viewModel->resetToIdle();
    }
    m_viewModel->startLiveMeeting();
}

bool MeetingWindowController::showsSessionsRecord() const
{
    const std::optional<Recording>& shown = m_viewModel->reviewRecording();
    if (!shown)
        return true;
    const std::shared_ptr<RecordingSession> finished = m_deps.session.lastFinishedSession();
    return finished && finished->folderPath() == shown->folderPath;
}

void MeetingWindowController::setModalPresented(bool presented)
{
    const bool was = m_modalPresented;
    setModal(presented);
    // Once the dialogue is gone the window has the keyboard again, whether
    // or not the window system says so.
    if (was && !presented && m_windowVisible && isApplicationActive())
        setWindowFocused(true);
}

bool MeetingWindowController::isEditingPrivateNotes() const
{
    if (!m_viewModel || !m_viewModel->isLive() || m_viewModel->reviewRecording() || m_viewModel->locked() ||
        !m_viewModel->privateNotesEditedAt)
        return false;
    return m_viewModel->timing().now() - *m_viewModel->privateNotesEditedAt < kPrivateNotesTypingWindow;
}

void MeetingWindowController::rememberFrontmostApplication()
{
    std::optional<RunningApplication> front =
        m_deps.frontmost ? m_deps.frontmost->frontmostApplication() : std::nullopt;
    if (front && front->processIdentifier == m_deps.ownProcess)
        front.reset();
    m_applicationToRestore = std::move(front);
}

void MeetingWindowController::reactivatePreviousApplication()
{
    if (!m_applicationToRestore)
        return;
    const RunningApplication application = *std::exchange(m_applicationToRestore, std::nullopt);
    if (!m_deps.canActivateOthers || !m_deps.activation) {
        if (!std::exchange(m_toldNoHandBack, true))
            logMessage(QStringLiteral(
                "[MeetingWindow] The keyboard focus is not handed back: this session lets no application "
                "activate another"));
        return;
    }
    // After the event that hid the window, so that the window system does
    // not give the focus straight back to it.
    QTimer::singleShot(0, this, [this, application] { m_deps.activation->activate(application); });
}

void MeetingWindowController::restoreFocusAfterCollapse()
{
    if (!isApplicationActive())
        return;
    if (m_applicationToRestore) {
        reactivatePreviousApplication();
        return;
    }
    // No other application to give the focus to: the window system picks
    // one as the hidden window lets go of it.
    m_applicationToRestore.reset();
}

void MeetingWindowController::setWindowVisible(bool visible)
{
    if (m_windowVisible == visible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged();
    windowPresenceChanged();
}

void MeetingWindowController::setWindowFocused(bool focused)
{
    if (m_windowFocused == focused)
        return;
    m_windowFocused = focused;
    emit windowFocusedChanged();
    windowPresenceChanged();
}

void MeetingWindowController::setModal(bool presented)
{
    if (m_modalPresented == presented)
        return;
    m_modalPresented = presented;
    emit modalPresentedChanged();
}

void MeetingWindowController::clearWindowFlags()
{
    setWindowVisible(false);
    setWindowFocused(false);
    setModal(false);
}

void MeetingWindowController::windowPresenceChanged()
{
    if (m_bridge)
        m_bridge->windowPresenceChanged();
}

bool MeetingWindowController::windowShouldClose()
{
    switch (m_deps.session.state()) {
    case MeetingLiveSource::State::recording:
        if (m_viewModel && m_viewModel->phase() == MeetingPhase::recording) {
            // The window asks whether to stop the recording instead.
            m_viewModel->setStopConfirmationRequest(m_viewModel->stopConfirmationRequest() + 1);
        } else if (m_window) {
            m_window->miniaturize();
        }
        return false;
    case MeetingLiveSource::State::processing: return false;
    case MeetingLiveSource::State::idle: break;
    }
    // The ended meeting's typing that another view's store refused is asked about first.
    if (m_viewModel && m_viewModel->holdsRefusedTyping() && m_window) {
        m_refusedTyping.ask(m_window->widget(), [this, model = QPointer(m_viewModel.get())](auto answer) {
            if (!model || model != m_viewModel.get() || !m_window)
                return;
            model->settleRefusedTyping(answer == MeetingRefusedTypingQuestion::Answer::keepMine);
            m_window->closeDirectly();
        });
        return false;
    }
    if (m_viewModel)
        m_viewModel->resetToIdle();
    return true;
}

void MeetingWindowController::windowDidBecomeKey()
{
    setWindowFocused(true);
}

void MeetingWindowController::windowDidResignKey()
{
    setWindowFocused(false);
}

void MeetingWindowController::windowDidMiniaturize()
{
    setWindowVisible(false);
    setWindowFocused(false);
    reactivatePreviousApplication();
}

void MeetingWindowController::windowDidDeminiaturize()
{
    setWindowVisible(true);
    setWindowFocused(m_window && m_window->isKeyWindow());
}

void MeetingWindowController::windowWillClose()
{
    const bool wasKey = m_window && m_window->isKeyWindow();
    clearWindowFlags();
    if (m_bridge)
        m_bridge->resetPlayback();
    if (m_viewModel) {
        // The flush starts every waiting write at once; the reset after it
        // cannot lose them.
        auto flushing = m_viewModel->flushSummaryWrites();
        QCoro::connect(std::move(flushing), this, [] {});
        m_viewModel->resetToIdle();
    }
    if (isApplicationActive() && wasKey)
        reactivatePreviousApplication();
    else
        m_applicationToRestore.reset();
    if (m_discardObserver)
        m_deps.bus.removeObserver(*std::exchange(m_discardObserver, std::nullopt));
    releaseEndedWindow();
}

void MeetingWindowController::releaseEndedWindow()
{
    // An ended meeting's window goes with what its review drew and held
    // (notes layout, transcript rows, playback strip, summary); the next
    // meeting makes its own. Deleted after the close event that got here.
    if (!m_window || m_deps.session.state() != MeetingLiveSource::State::idle)
        return;
    m_closedWindow = std::move(m_window);
    QTimer::singleShot(0, this, [this] { m_closedWindow.reset(); });
}

void MeetingWindowController::recordingDeleted(const QVariant& object)
{
    if (!m_viewModel || !m_viewModel->reviewRecording())
        return;
    const Recording& shown = *m_viewModel->reviewRecording();
    const auto ids = deletedRecordingIDs(object);
    const bool named = ids && ids->contains(shown.id);
    // A deletion that names other recordings may still have taken this
    // one's folder with it.
    if (!named && QDir(shown.folderPath).exists())
        return;
    if (m_window)
        m_window->closeDirectly();
}

} // namespace velm
