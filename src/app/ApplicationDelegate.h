#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace velm {

struct AudioServices;
struct CloudServices;
struct CommandServices;
struct CoreServices;
struct DiarizationServices;
struct DictationServices;
struct HistoryServices;
struct InputServices;
struct LanguageModelServices;
struct LaunchContext;
class MeetingDetectionWiring;
class MeetingViewsWiring;
class MeetingWindowsWiring;
struct MeetingNotesServices;
struct MeetingShareServices;
class MeetingShareSheetWiring;
struct MeetingServices;
struct ModeServices;
struct ShellServices;
struct ViewServices;
class MeetingViewsQuitParticipant;
class ShutdownParticipant;

/// The composition root: builds the application's services once, group by
/// group in a fixed order (each group in a file of its own, taking only the
/// groups it needs), starts them in launch order, and connects the
/// notifications to the services and presenters that handle them.
/// Main thread only.
class ApplicationDelegate : public QObject {
    Q_OBJECT
public:
    /// Preference keys the delegate owns, with their defaults.
    static constexpr auto kHasLaunchedBeforeKey = "hasLaunchedBefore";
    static constexpr auto kCloseRecordingViewEnabledKey = "closeRecordingViewEnabled";
    static constexpr auto kErrorLoggingEnabledKey = "errorLoggingEnabled";
    /// The taskbar presence (the data model's Dock setting); see ApplicationWindows.
    static constexpr auto kShowInTaskbarKey = "showApplicationInDock";
    /// Where a meeting window's model joins the quit, so its waiting edits are stored.
    MeetingViewsQuitParticipant& meetingViewsQuit() { return *m_meetingViewsQuit; }
    static constexpr auto kCompletedOnboardingKey = "completedOnboarding";
    static constexpr auto kOnboardingProgressKey = "onboardingProgress";
    static constexpr auto kAutoSubmitAfterPasteKey = "autoSubmitAfterPaste";
    /// From "Launch finished" to the idle point that gives the launch's
    /// freed memory back ("Launch settled"): past the calendar's first
    /// answer and the sounds' preload.
    static constexpr std::chrono::milliseconds kLaunchSettleTime{3000};

    /// Builds the groups that need no launch step (nothing is started yet).
    explicit ApplicationDelegate(LaunchContext& context, QObject* parent = nullptr);
    ~ApplicationDelegate() override;

    /// Starts the services in launch order and builds the dictation, its
    /// windows and its commands; the tasks it starts run afterwards.
    QCoro::Task<void> launch();
    /// Opens a velmorandine:// link (from the command line or a later process).
    void openLink(const QString& link, qint64 startedAtMs = -1);
    bool isLaunched() const { return m_launched; }

signals:
    /// Every launch step ran.
    void launched();

private:
    /// The defaults registered before anything reads them.
    static QVariantMap registeredDefaults();
    /// The groups built at launch, in the same turn as the shortcut manager.
    void buildDictation();
    /// The meeting windows, once the meeting group and the views exist.
    void buildMeetingWindows();
    void registerObservers();
    /// Loads again what a refused data folder kept from loading.
    void reloadAfterDataFolderRecovery();
    void startCrashReporterIfEnabled();
    /// Whether the onboarding is to be shown once the windows exist.
    bool runOnboardingDecision(bool speechEngineSetUp);
    void syncLaunchAtLogin();
    // Notification handlers.
    void activeModeDidChange();
    QCoro::Task<void> finishDictationForQuit();
    /// The process ends now, without the event loop: the recording's file is closed.
    void finishDictationAtOnce();
    /// How long closing the recording may hold up a process that is ending.
    static constexpr std::chrono::milliseconds kCloseAtOnceLimit{3000};

    LaunchContext& m_context;
    // In construction order; destroyed in reverse, so each group outlives the
    // groups built on it.
    std::unique_ptr<CoreServices> m_core;
    std::unique_ptr<CloudServices> m_cloud;
    std::unique_ptr<ModeServices> m_modes;
    std::unique_ptr<HistoryServices> m_history;
    std::unique_ptr<InputServices> m_input;
    std::unique_ptr<AudioServices> m_audio;
    std::unique_ptr<ShellServices> m_shell;
    std::unique_ptr<LanguageModelServices> m_languageModels;
    // Built at launch.
    std::unique_ptr<ViewServices> m_views;
    std::unique_ptr<DictationServices> m_dictation;
    std::unique_ptr<MeetingNotesServices> m_meetingNotes;
    std::unique_ptr<MeetingShareServices> m_meetingShare;
    std::unique_ptr<MeetingShareSheetWiring> m_meetingShareSheet;
    std::unique_ptr<DiarizationServices> m_diarization;
    std::unique_ptr<MeetingServices> m_meetings;
    /// The live and review meeting windows; they go before the meeting group.
    std::unique_ptr<MeetingWindowsWiring> m_meetingWindows;
    std::unique_ptr<MeetingDetectionWiring> m_meetingDetection;
    /// The Meetings page and what it needs of the meeting group; goes before it.
    std::unique_ptr<MeetingViewsWiring> m_meetingViews;
    std::unique_ptr<CommandServices> m_commands;
    std::unique_ptr<ShutdownParticipant> m_quitParticipant;
    /// The meeting windows' models store their waiting edits at quit.
    std::unique_ptr<MeetingViewsQuitParticipant> m_meetingViewsQuit;
    bool m_launched = false;
};

} // namespace velm
