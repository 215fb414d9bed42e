#pragma once

#include "history/Recording.h"
#include "ui/history/RecordingDetailsSheet.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "ui/meeting/window/MeetingQuitConfirmation.h"
#include "ui/meeting/window/MeetingRefusedTypingQuestion.h"
#include "ui/meeting/window/MeetingShareLayer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velm {

class AccountManager;
class ApplicationActivation;
class MeetingPillWaveform;
class Vault;
class DynamicRecorder;
class DynamicRecorderGeniePill;
class FrontmostApplicationSource;
class HistoryManager;
class MeetingLiveSource;
class MeetingManager;
class MeetingManagerLiveControls;
class MeetingNotesRegeneration;
class MeetingReviewWindowController;
class MeetingShareService;
class MeetingTemplateManager;
class MeetingTemplateSuggestionService;
class MeetingTemplatesEditorFactory;
class MeetingViewModel;
class MeetingViewsQuitParticipant;
class MeetingWindowController;
class MeetingWindowDelegate;
class MeetingWindowGenie;
class MeetingWindowSurface;
class MotionGenieTransition;
class NotificationCenter;
class PasteClipboard;
struct MeetingToolbarPorts;
class UserDefaults;
class WindowActivationGuard;

/// The two meeting windows of the running application: the live window of
/// the meeting session controller and the review window of a saved meeting,
/// each made with its controller the first time it is asked for. Their
/// models join the quit, so that notes edits still waiting are stored.
/// Main thread only.
class MeetingWindowsWiring final : public QObject {
    Q_OBJECT
public:
    /// Which window a model and its surface are made for.
    enum class Kind { live, review };
    using MakeSurface =
        std::function<std::unique_ptr<MeetingWindowSurface>(Kind, MeetingViewModel&, MeetingWindowDelegate&)>;

    static constexpr auto kLiveFrameName = "MeetingWindow";
    static constexpr auto kReviewFrameName = "MeetingReviewWindow";

    struct Dependencies {
        MeetingManager& manager;
        NotificationCenter& bus;
        MeetingViewsQuitParticipant& quit;
        /// Where the windows store edits and read saved meetings; none: nothing is stored.
        HistoryManager* history = nullptr;
        /// Where the windows' frames are saved; none: not saved.
        UserDefaults* defaults = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
        /// Hands the keyboard back to the application the user came from.
        std::shared_ptr<ApplicationActivation> activation;
        /// Holds our windows' focus while a dictation is on its way; none: nothing holds it.
        const WindowActivationGuard* activationGuard = nullptr;
        MeetingShareService* share = nullptr;
        MeetingNotesRegeneration* regeneration = nullptr;
        MeetingTemplateManager* templates = nullptr;
        /// With the template store, the windows' "Summary Templates" modal
        /// edits the templates (the template menu then offers "All
        /// templates" and "New template"); none: the menu lists them only.
        MeetingTemplateSuggestionService* suggestions = nullptr;
        /// The share sheet behind the toolbar's Share button; empty: no Share button.
        MeetingShareLayer::CardFactory makeShareCard;
        /// The recorder pill the live window folds into; none: it minimises
        /// the window system's way.
        DynamicRecorder* pill = nullptr;
        /// Where the toolbar's copy actions write; none: nothing is copied.
        PasteClipboard* clipboard = nullptr;
        /// The organisation's policy (its lock on meetings) and the account
        /// whose changes make it read again; none: meetings are allowed.
        const Vault* vault = nullptr;
        AccountManager* account = nullptr;
        /// The services of the recording-information page that the windows'
        /// "Recording info" opens; none: the item shows the transcript.
        std::optional<RecordingDetailsSheet::Dependencies> details;
        /// The live levels the toolbar's small waveform shows, and how it
        /// learns they stepped.
        const MeetingPillWaveform* levels = nullptr;
        std::function<void(QObject* context, std::function<void()> stepped)> followLevels;
        /// The meeting mode writes notes with a language model (the
        /// toolbar then offers the template menu of a finished meeting).
        std::function<bool()> hasSummaryMode;
        /// Empty: the meeting panel window with the meeting window's content.
        MakeSurface makeSurface;
    };

    explicit MeetingWindowsWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingWindowsWiring() override;

    /// Shows the live window; `fresh` also starts a meeting unless one runs.
    void showMeetingWindow(bool fresh);
    /// The reason the last start failed or the meeting stopped, on the live window.
    void setStartError(const std::optional<QString>& message);
    /// A saved meeting in the review window.
    void showReview(const Recording& recording, const QString& search = {});
    /// The live window is on screen.
    bool isLiveWindowVisible() const;
    /// A Quit from outside the meeting windows (the tray): while a window
    /// shows typing another view's store refused, that window asks what
    /// becomes of it; while a meeting records, or the disk still refuses a
    /// meeting's writes, the live window asks first; `quit` runs once the user agrees, at once when
    /// nothing records and nothing is held.
    void requestQuit(std::function<void()> quit);

    /// Made on first use.
    MeetingWindowController& live();
    MeetingReviewWindowController& review();
    /// None until the live window's controller is made, or without a pill.
    MeetingWindowGenie* genie() const { return m_genie.get(); }
    bool hasLive() const { return m_live != nullptr; }

signals:
    /// The live window's controller (and its genie, when there is one) was made.
    void liveMade();
    /// Whether the live window is on screen changed.
    void liveWindowVisibleChanged();

private:
    std::unique_ptr<MeetingViewModel> makeViewModel(Kind kind);
    std::unique_ptr<MeetingWindowSurface> makeSurface(Kind kind, MeetingViewModel& model,
                                                      MeetingWindowDelegate& delegate);
    /// What a window's toolbar asks of its controller and the services.
    MeetingToolbarPorts toolbarPorts(Kind kind);

    Dependencies m_deps;
    std::unique_ptr<MeetingLiveSource> m_source;
    std::unique_ptr<MeetingManagerLiveControls> m_controls;
    std::unique_ptr<MotionGenieTransition> m_transition;
    std::unique_ptr<DynamicRecorderGeniePill> m_geniePill;
    std::unique_ptr<MeetingWindowController> m_live;
    std::unique_ptr<MeetingWindowGenie> m_genie;
    std::unique_ptr<MeetingReviewWindowController> m_review;
    /// Shared by both windows' editors; made with the wiring.
    std::unique_ptr<MeetingTemplatesEditorFactory> m_templatesEditor;
    MeetingQuitConfirmation m_quitConfirmation;
    /// Asked at a Quit while a window shows typing another view's store refused.
    MeetingRefusedTypingQuestion m_refusedTyping;
    /// Shows a damaged meeting's audio file in the file manager.
    RecordingFolderRevealer m_revealer;
};

} // namespace velm
