#pragma once

#include "audio/TapMixer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class DelayScheduler;
class TapMixerReadings;

/// Where the one-button set-up of a router for Zuruve stands: a row waiting
/// for the user, a set-up running, a short confirmation, or nothing. Each
/// set-up carries a generation: its watchers, its time limit and its result
/// act only while that same set-up (mixer and generation) is still running,
/// so a slow earlier set-up never fails a later one and a late result never
/// undoes a confirmed success. Main thread.
class TapMixerSetup : public QObject {
    Q_OBJECT
public:
    enum class Phase { showing, settingUp, done, idle };

    /// Runs the router's automatic set-up off the main thread and calls
    /// `finished` on the main thread with none on success or the error text.
    using AutoSetUp = std::function<void(TapMixer mixer, std::function<void(std::optional<QString> error)> finished)>;
    /// Plays silence so that a router lists this application; stopping is dropping the handle.
    using SilentOutput = std::function<std::shared_ptr<void>()>;

    struct Ports {
        TapMixerReadings* readings = nullptr;
        DelayScheduler* clock = nullptr;
        AutoSetUp autoSetUp;
        SilentOutput silentOutput; ///< may be empty: nothing to play
    };

    static constexpr double kVerifySeconds = 20;
    static constexpr double kDoneSeconds = 5;
    static constexpr double kSilentOutputSeconds = 300;

    explicit TapMixerSetup(Ports ports, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    /// The mixer of the phase; none while idle.
    std::optional<TapMixer> mixer() const { return m_mixer; }
    std::optional<TapMixer> failedMixer() const { return m_failedMixer; }
    bool isBoxVisible() const { return m_boxVisible; }
    bool isSilentOutputPlaying() const { return bool(m_silentOutput); }
    TapMixerReadings& readings() const { return *m_ports.readings; }

    /// The set-up row of `mixer` came on screen.
    void show(TapMixer mixer);
    /// The set-up row left the screen.
    void hide();
    /// The row's "Set up" button.
    void setUp(TapMixer mixer);
    /// The confirmation came on screen: it clears after five seconds.
    void doneBoxShown();
    /// The confirmation left the screen.
    void doneBoxHidden();

signals:
    void phaseChanged();
    void failedMixerChanged();

private:
    void setPhase(Phase phase, std::optional<TapMixer> mixer);
    void markFailed(TapMixer mixer);
    void stopWatching();
    void watchStatus();
    void watchPair(TapMixer mixer, quint64 generation);
    bool isOwnSetUp(TapMixer mixer, quint64 generation) const;
    /// Delivers now-current values on the next turn, then at each change.
    void deliverSoon(quint64 watch, std::function<void()> deliver);

    Ports m_ports;
    Phase m_phase = Phase::idle;
    std::optional<TapMixer> m_mixer;
    std::optional<TapMixer> m_failedMixer;
    bool m_boxVisible = false;
    quint64 m_setUpGeneration = 0;
    quint64 m_watchGeneration = 0;
    QList<QMetaObject::Connection> m_watch;
    std::shared_ptr<void> m_silentOutput;
    quint64 m_doneGeneration = 0;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace velm
