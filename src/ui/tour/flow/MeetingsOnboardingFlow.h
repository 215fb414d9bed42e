#pragma once

#include "platform/SystemAudioPermissionProvider.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/tour/flow/MeetingsOnboardingPlayback.h"
#include "ui/tour/flow/MeetingsOnboardingStep.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class SystemAudioPermission;

/// The meetings tour's model: the step on screen, the direction and
/// identity of the last move, the sample meeting's playback and the
/// system-audio permission, polled every half second so that the record
/// step moves on by itself once capture becomes possible. Main thread only.
class MeetingsOnboardingFlow : public QObject {
    Q_OBJECT
public:
    static constexpr double kPollInterval = 0.5;
    static constexpr double kJustEnabledHold = 1.1;

    struct Environment {
        DelayScheduler& delays;
        SystemAudioPermission& permission;
        /// The desktop's reduce-motion setting, read at every move.
        std::function<bool()> reduceMotion = [] { return false; };
        /// The playbacks' clock and language (their scheduler is `delays`).
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QString language = MeetingsTourTexts::tourLanguage();
    };

    MeetingsOnboardingFlow(Environment environment, MeetingsOnboardingStep step, QObject* parent = nullptr);
    ~MeetingsOnboardingFlow() override;

    MeetingsOnboardingStep step() const { return m_step; }
    double direction() const { return m_direction; }
    int revision() const { return m_revision; }
    MeetingsOnboardingPlayback& playback() const { return *m_playback; }
    bool slowTransitions() const { return m_slowTransitions; }
    bool isOpening() const { return m_isOpening; }
    PermissionStatus systemAudioPermission() const { return m_permission; }
    bool systemAudioJustEnabled() const { return m_justEnabled; }
    /// True after "Open Settings" found no sound settings program.
    bool soundSettingsMissing() const { return m_soundSettingsMissing; }

    std::optional<MeetingsOnboardingStep> nextStep() const;
    std::optional<MeetingsOnboardingStep> previousStep() const;
    bool needsSystemAudio() const;
    bool showsSystemAudioPrompt() const;
    /// The identity of the scene on screen: its key and the jump count.
    QString sceneIdentity() const;

    /// Moves on; true (and nothing changed) on the last step.
    bool advance();
    void goBack();
    /// Any step, with a fresh scene and playback.
    void jump(MeetingsOnboardingStep target);

    /// Opens the desktop's sound settings; remembers when there are none.
    void openSoundSettings();
    /// Asks for system audio; where it cannot be asked, opens the sound settings.
    void requestSystemAudio();

    bool isPolling() const { return m_polling != nullptr; }
    void stopPolling();

signals:
    /// Any of the values above changed.
    void changed();
    /// A jump installed a new playback (the old one is frozen, then released).
    void playbackReplaced();

private:
    void schedulePoll();
    void poll();
    std::unique_ptr<MeetingsOnboardingPlayback> makePlayback(MeetingsOnboardingStep step);
    void applyTo(MeetingsOnboardingPlayback& playback, MeetingsOnboardingStep step);

    Environment m_env;
    MeetingsOnboardingStep m_step;
    double m_direction = 1.0;
    int m_revision = 0;
    std::unique_ptr<MeetingsOnboardingPlayback> m_playback;
    std::unique_ptr<MeetingsOnboardingPlayback> m_retired;
    bool m_slowTransitions = false;
    bool m_isOpening = true;
    PermissionStatus m_permission;
    bool m_justEnabled = false;
    bool m_soundSettingsMissing = false;
    std::shared_ptr<DelayScheduler::Handle> m_polling;
};

} // namespace velm
