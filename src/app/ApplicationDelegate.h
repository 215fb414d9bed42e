#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

namespace velm {

struct DictationFailure;
struct LaunchContext;
class ApplicationState;
class DictationEngine;
class NotificationCenter;
class RecordingControl;
class ShutdownParticipant;
class UserDefaults;

/// The composition root: builds every service of the application once, in
/// launch order, hands each its collaborators, and connects the shortcuts,
/// links and notifications to recording control. Main thread only.
class ApplicationDelegate : public QObject {
    Q_OBJECT
public:
    /// Preference keys the delegate owns, with their defaults.
    static constexpr auto kHasLaunchedBeforeKey = "hasLaunchedBefore";
    static constexpr auto kCloseRecordingViewEnabledKey = "closeRecordingViewEnabled";
    static constexpr auto kErrorLoggingEnabledKey = "errorLoggingEnabled";
    /// The taskbar presence (the data model's Dock setting); see ApplicationWindows.
    static constexpr auto kShowInTaskbarKey = "showApplicationInDock";
    static constexpr auto kCompletedOnboardingKey = "completedOnboarding";
    static constexpr auto kOnboardingProgressKey = "onboardingProgress";
    static constexpr auto kAutoSubmitAfterPasteKey = "autoSubmitAfterPaste";

    /// Builds the services (nothing is started yet).
    explicit ApplicationDelegate(LaunchContext& context, QObject* parent = nullptr);
    ~ApplicationDelegate() override;

    /// Starts the services in launch order; the tasks it starts run afterwards.
    QCoro::Task<void> launch();
    /// Opens a velmorandine:// link (from the command line or a later process).
    void openLink(const QString& link);

    /// Rebuilds the tray menu unless a rebuild already runs.
    void refreshMenus();
    /// Opens or closes the mode switcher on the next turn of the event loop.
    void setModeChangeShown(bool shown);
    /// Loads again what a refused data folder kept from loading.
    void reloadAfterDataFolderRecovery();

    bool isLaunched() const { return m_launched; }
    ApplicationState& applicationState();
    DictationEngine* dictationEngine();
    RecordingControl* recordingControl();
    NotificationCenter& notifications();
    UserDefaults& defaults();

    /// The objects the delegate owns (opaque outside its own files).
    struct Services;

signals:
    /// Every launch step ran.
    void launched();

private:
    void buildServices();
    void registerDefaults();
    void buildDictation();
    void buildCompletion();
    void buildHotKeysAndLinks();
    void buildWindows();
    void registerObservers();
    void handleTranscriptionFailure(const DictationFailure& failure);
    /// Whether an account key of the product's service is stored (as the
    /// vault's cache says; none until it has been read).
    bool productAccountStored() const;
    /// What the product's service offers an account: runs once the vault is read.
    void startAccountServices();
    /// "startTranscribeFromFile": a file URL is transcribed, anything else asks for a file.
    void startTranscribeFromFile(const QVariant& object);
    QCoro::Task<void> transcribeFile(QString path);
    void startCalendar();
    /// The user asked for an update check: tells the outcome, offers the download page.
    QCoro::Task<void> checkForUpdates();
    void closeRecordingWindow();
    void runOnboardingDecision();
    void migrateSoundTheme();
    void syncLaunchAtLogin();
    void startRecordingMaintenance();
    // Notification handlers.
    void clipboardDidChange();
    void activeModeDidChange();
    void toggleMinimized();
    void applyRecordingWindowType(const QVariant& type);
    void toggleErrorTracking();
    void startCrashReporterIfEnabled();
    QCoro::Task<void> finishDictationForQuit();

    LaunchContext& m_context;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<ShutdownParticipant> m_quitParticipant;
    bool m_launched = false;
};

} // namespace velm
