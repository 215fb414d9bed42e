#pragma once

#include "platform/FrontmostApplication.h"
#include "ui/meeting/MeetingLiveSource.h"
#include "ui/meeting/window/MeetingRefusedTypingQuestion.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class ApplicationActivation;
class MeetingLiveBridge;
class MeetingViewModel;
class MeetingWindowSurface;
class MeetingRecordingWarnings;
class NotificationCenter;
class WarningState;

/// The live meeting window: made on the first show with its live model and
/// the bridge that follows the meeting controller; the model and bridge are
/// kept after it closes, the window only while a meeting is under way. It
/// decides whether the window may close (never while a meeting records or
/// is processed), publishes whether it is shown, focused or covered by a
/// dialogue, closes it when its meeting is discarded or deleted, and hands
/// the keyboard focus back to the application the user came from.
/// Main thread only.
class MeetingWindowController final : public QObject, public MeetingWindowDelegate {
    Q_OBJECT
    Q_PROPERTY(bool windowVisible READ isWindowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)
    Q_PROPERTY(bool windowFocused READ isWindowFocused WRITE setWindowFocused NOTIFY windowFocusedChanged)
    Q_PROPERTY(bool modalPresented READ isModalPresented NOTIFY modalPresentedChanged)
public:
    /// How long after the last keystroke in the private notes the user still counts as typing.
    static constexpr double kPrivateNotesTypingWindow = 5.0;

    struct Dependencies {
        MeetingLiveSource& session;
        NotificationCenter& bus;
        /// Which application is in front; null: nothing is handed back.
        FrontmostApplicationSource* frontmost = nullptr;
        ApplicationActivation* activation = nullptr;
        /// False where the session lets no application activate another
        /// (Wayland): nothing is handed back, and that is logged.
        bool canActivateOthers = true;
        /// Whether this application is active; empty: Qt's application state.
        std::function<bool()> isApplicationActive;
        /// This process; applications of its own are never handed the focus.
        qint32 ownProcess = 0;
        std::function<std::unique_ptr<MeetingViewModel>()> makeViewModel;
        /// May give none (the window then follows no controller).
        std::function<std::unique_ptr<MeetingLiveBridge>(MeetingViewModel&)> makeBridge;
        std::function<std::unique_ptr<MeetingWindowSurface>(MeetingViewModel&, MeetingWindowDelegate&)> makeWindow;
    };

    explicit MeetingWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingWindowController() override;

    /// Shows the live window, making it on the first call; `fresh` also
    /// starts a new meeting unless one records or is processed.
    void showMeetingWindow(bool fresh);
    /// The toolbar's dialogues cover the window (true) or are gone (false).
    void setModalPresented(bool presented);
    /// The user typed into the live meeting's private notes in the last 5 s.
    bool isEditingPrivateNotes() const;
    void rememberFrontmostApplication();
    void reactivatePreviousApplication();
    /// After the window went into the pill, while this application is active.
    void restoreFocusAfterCollapse();
    void clearApplicationToRestore() { m_applicationToRestore.reset(); }
    const std::optional<RunningApplication>& applicationToRestore() const { return m_applicationToRestore; }
    /// The question a close asks while the ended meeting shows refused typing.
    const MeetingRefusedTypingQuestion& refusedTypingQuestion() const { return m_refusedTyping; }

    bool isWindowVisible() const { return m_windowVisible; }
    bool isWindowFocused() const { return m_windowFocused; }
    bool isModalPresented() const { return m_modalPresented; }
    /// Written by the genie minimise as the window leaves for and comes back from the pill.
    void setWindowVisible(bool visible);
    void setWindowFocused(bool focused);
    void clearWindowFlags();

    MeetingWindowSurface* window() const { return m_window.get(); }
    MeetingViewModel* viewModel() const { return m_viewModel.get(); }
    MeetingLiveBridge* bridge() const { return m_bridge.get(); }
    /// The window's in-window warning: the recording meeting's failures.
    WarningState& warnings() const;
    MeetingLiveSource::State sessionState() const { return m_deps.session.state(); }
    bool isApplicationActive() const;

    // MeetingWindowDelegate
    bool windowShouldClose() override;
    void windowDidBecomeKey() override;
    void windowDidResignKey() override;
    void windowDidMiniaturize() override;
    void windowDidDeminiaturize() override;
    void windowWillClose() override;

signals:
    void windowVisibleChanged();
    void windowFocusedChanged();
    void modalPresentedChanged();

private:
    /// The window shows the record of the meeting recording or just finished.
    bool showsSessionsRecord() const;
    void setModal(bool presented);
    void recordingDeleted(const QVariant& object);
    void windowPresenceChanged();
    /// The window closed on an idle meeting is dropped, not kept hidden.
    void releaseEndedWindow();

    Dependencies m_deps;
    std::unique_ptr<MeetingViewModel> m_viewModel;
    std::unique_ptr<MeetingLiveBridge> m_bridge;
    MeetingRecordingWarnings* m_warnings;
    std::unique_ptr<MeetingWindowSurface> m_window;
    /// The window just closed, until the event loop is past its close.
    std::unique_ptr<MeetingWindowSurface> m_closedWindow;
    std::optional<quint64> m_discardObserver;
    std::optional<RunningApplication> m_applicationToRestore;
    bool m_windowVisible = false;
    bool m_windowFocused = false;
    bool m_modalPresented = false;
    bool m_toldNoHandBack = false;
    /// Asked at the ended meeting's close while it shows refused typing.
    MeetingRefusedTypingQuestion m_refusedTyping;
};

} // namespace velm
