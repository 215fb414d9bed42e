#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace velm {

class ModeManager;
class NotificationCenter;
class SystemAudioPermission;
class TapMixerWatch;
class UserDefaults;

/// Whether the "muffle" playback behaviour is in effect (the active mode's
/// own choice, else the global one), and keeping the processor and the
/// router watch in step with it. A denied capture permission turns the
/// stored choice into "duck". Main thread.
class MuffleSelection : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ModeManager* modes = nullptr;
        UserDefaults* defaults = nullptr;
        NotificationCenter* notifications = nullptr;
        SystemAudioPermission* permission = nullptr;
        TapMixerWatch* watch = nullptr; ///< None: no router watch in this build.
        std::function<void()> selectProcessor;
        std::function<void()> deselectProcessor;
    };

    explicit MuffleSelection(Dependencies dependencies, QObject* parent = nullptr);

    bool isMuffleSelected() const;
    /// Moves the global choice and the active mode's choice from "muffle" to "duck".
    void demoteMuffleToLower();
    /// Follows setting and mode changes from now on, and evaluates once soon.
    void startWatching();

private:
    void scheduleEvaluation();
    void evaluate();

    Dependencies m_dependencies;
    std::optional<bool> m_lastSelection;
    bool m_evaluationQueued = false;
    bool m_started = false;
};

} // namespace velm
