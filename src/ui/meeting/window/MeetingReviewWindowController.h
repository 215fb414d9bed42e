#pragma once

#include "history/Recording.h"
#include "meeting/session/MeetingPreparedAudio.h"
#include "ui/dialogs/WarningState.h"
#include "ui/meeting/window/MeetingRefusedTypingQuestion.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velm {

class MeetingPlaybackEngine;
class MeetingViewModel;
class MeetingWindowSurface;
class NotificationCenter;
class WindowActivationGuard;

/// The review window of a saved meeting: one at a time, reused for the
/// next meeting while it is open, made afresh once closed. Opening a meeting reads its whole meta.json off the main
/// thread, shows it, and prepares its audio in the background; then a
/// player for the meeting and one for speaker samples are attached. A
/// preparation that finishes after another meeting was opened or the
/// window closed is thrown away with its file. Main thread only.
class MeetingReviewWindowController final : public QObject, public MeetingWindowDelegate {
    Q_OBJECT
public:
    struct Dependencies {
        NotificationCenter& bus;
        /// The recording with its whole meta.json, read off the main
        /// thread; the given one when that fails (logged once).
        std::function<QCoro::Task<Recording>(Recording)> loadMetadata;
        /// Decodes output.ogg for playback off the main thread, stopping
        /// early when asked; none on failure.
        std::function<QCoro::Task<std::optional<MeetingPreparedAudio>>(QString audioPath, std::stop_token stop)>
            prepareAudio;
        /// A player on prepared audio; none when it cannot play.
        std::function<std::unique_ptr<MeetingPlaybackEngine>(const MeetingPreparedAudio&, bool ownsFile)> makeEngine;
        std::function<std::unique_ptr<MeetingViewModel>()> makeViewModel;
        std::function<std::unique_ptr<MeetingWindowSurface>(MeetingViewModel&, MeetingWindowDelegate&)> makeWindow;
        /// Shows a damaged meeting's audio file to the user (its folder in
        /// the file manager); none: the warning offers only the player.
        std::function<void(const QString& audioPath)> showAudioFile;
        /// The known names of a meeting with long lists, made from their
        /// source after the meeting is shown; none: on a worker thread.
        std::function<QCoro::Task<QStringList>(std::shared_ptr<const RecordingMetadata>)> knownSpeakerNames;
        /// Holds the focus while a dictation is on its way into another
        /// window; none: nothing holds it.
        const WindowActivationGuard* activation = nullptr;
    };

    explicit MeetingReviewWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingReviewWindowController() override;

    /// Shows `recording`; the one already shown is only brought forward.
    /// `search`: the words that found the meeting, searched for (and so
    /// marked) in its transcript once it is shown; empty: no search.
    void showReview(const Recording& recording, const QString& search = {});

    MeetingWindowSurface* window() const { return m_window.get(); }
    MeetingViewModel* viewModel() const { return m_viewModel.get(); }
    MeetingPlaybackEngine* playback() const { return m_playback.get(); }
    MeetingPlaybackEngine* samplePlayback() const { return m_samplePlayback.get(); }
    std::optional<QUuid> currentRecordingID() const { return m_currentRecordingID; }
    /// The question a close asks while the window shows refused typing.
    const MeetingRefusedTypingQuestion& refusedTypingQuestion() const { return m_refusedTyping; }
    /// What the window's warning strip says: why the shown meeting's files
    /// could not be read, while it is shown.
    WarningState& warnings() { return m_warnings; }
    /// What the strip says of a meeting whose files are damaged for
    /// `reason`; `offersFile`: with a button that shows its audio file.
    static WarningConfig damageWarning(const QString& reason, bool hasAudio, bool offersFile);
    /// The load of the shown meeting has ended (shown, and its audio ready or unavailable).
    bool isLoading() const { return m_loading; }

    // MeetingWindowDelegate.
    /// Typing another view's store refused is asked about first.
    bool windowShouldClose() override;
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override;

signals:
    /// The load of the shown meeting ended.
    void loadFinished();

private:
    void showSearch(const QString& search);
    QCoro::Task<void> load(Recording recording, int generation);
    QCoro::Task<void> nameSpeakers(MeetingViewModel* model);
    bool isCurrent(int generation, const MeetingViewModel* model) const;
    void installPlayers(const MeetingPreparedAudio& prepared);
    void detachPlayers();
    void cancelLoad();
    void recordingDeleted(const QVariant& object);
    void tellDamage(const Recording& recording, bool hasAudio);

    Dependencies m_deps;
    std::unique_ptr<MeetingWindowSurface> m_window;
    /// The window just closed, until the event loop is past its close.
    std::unique_ptr<MeetingWindowSurface> m_closedWindow;
    std::unique_ptr<MeetingViewModel> m_viewModel;
    std::unique_ptr<MeetingPlaybackEngine> m_playback;
    std::unique_ptr<MeetingPlaybackEngine> m_samplePlayback;
    std::optional<QUuid> m_currentRecordingID;
    std::optional<QString> m_currentFolderPath;
    /// Each show and close starts a new generation; a load of an older one is stale.
    int m_generation = 0;
    std::shared_ptr<std::stop_source> m_loadStop;
    bool m_loading = false;
    /// The search to show once the meeting being loaded is in the window.
    QString m_pendingSearch;
    WarningState m_warnings{nullptr};
    MeetingRefusedTypingQuestion m_refusedTyping;
};

} // namespace velm
