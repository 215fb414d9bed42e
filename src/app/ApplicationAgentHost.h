#pragma once

#include "agent/AgentCompanionHost.h"

#include <QObject>

#include <functional>

namespace velm {

class ApplicationState;
class NotificationCenter;
class ShortcutManager;
class SoundEffectManager;

/// The agent companion's view of the running application: the dictation's
/// state and the recorder's form from the application state, the shortcut
/// manager, and the sound effects. Main thread only.
class ApplicationAgentHost final : public QObject, public AgentCompanionHost {
    Q_OBJECT
public:
    struct Dependencies {
        ApplicationState& state;
        ShortcutManager& shortcuts;
        SoundEffectManager& sounds;
        NotificationCenter& bus;
        /// Empty until the recorder pill has its own area.
        std::function<void()> hideRecorderPill;
    };

    explicit ApplicationAgentHost(Dependencies dependencies, QObject* parent = nullptr);

    bool isDictationActive() const override;
    QString dictationStateName() const override;
    QDateTime lastCompletionTime() const override;
    bool isRecorderMinimized() const override;
    void setAgentPendingSend(bool pending) override;
    void setShortcutsActive(const QStringList& names, bool active) override;
    void updateNavigationShortcuts() override;
    void playUpdateSound(bool isError) override;
    void hideMinimizedRecorder() override;

signals:
    /// The hot keys bring the submit and cancel shortcuts in line with the prompt.
    void navigationShortcutsNeedUpdate();
    void dictationStateChanged();

private:
    Dependencies m_dependencies;
};

} // namespace velm
