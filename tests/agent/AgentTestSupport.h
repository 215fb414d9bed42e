#pragma once

#include "agent/AgentCompanionHost.h"
#include "agent/AgentSessionManager.h"
#include "agent/MessageQueue.h"
#include "platform/ApplicationActivation.h"
#include "platform/FrontmostApplication.h"
#include "support/TempDir.h"

#include <QDir>
#include <QTimeZone>

#include <memory>
#include <utility>

namespace velm::test {

/// A clock that moves only when the test says so; scheduled actions run when
/// their time is reached.
class FakeReplyClock final : public ReplyQueueClock {
public:
    QDateTime now() const override { return m_now; }
    void schedule(int milliseconds, std::function<void()> action) override
    {
        m_actions.append({m_now.addMSecs(milliseconds), std::move(action)});
    }
    /// Moves the time on and runs every action that falls due, each at its own time.
    void advance(int milliseconds)
    {
        const QDateTime end = m_now.addMSecs(milliseconds);
        while (true) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_actions.size(); ++i) {
                if (m_actions[i].first <= end && (next < 0 || m_actions[i].first < m_actions[next].first))
                    next = i;
            }
            if (next < 0)
                break;
            m_now = m_actions[next].first;
            auto action = std::move(m_actions[next].second);
            m_actions.removeAt(next);
            action();
        }
        m_now = end;
    }
    qsizetype scheduledCount() const { return m_actions.size(); }

private:
    QDateTime m_now = QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc());
    QList<std::pair<QDateTime, std::function<void()>>> m_actions;
};

class FakeFrontmost final : public FrontmostApplicationSource {
public:
    std::optional<RunningApplication> front;
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }
    std::function<void()> changed;
};

class FakeFocusRestorer final : public ApplicationActivation {
public:
    QList<RunningApplication> restored;
    bool activate(const RunningApplication& application) override
    {
        restored.append(application);
        return true;
    }
};

/// The application around the companion: a dictation that the test runs,
/// and what the companion asked of the windows, shortcuts and sounds.
class FakeCompanionHost final : public AgentCompanionHost {
public:
    bool dictationActive = false;
    QDateTime completedAt;
    bool minimized = false;
    bool pendingSend = false;
    int minimizedClosed = 0;
    int navigationUpdates = 0;
    QList<std::pair<QStringList, bool>> shortcutChanges;
    QList<bool> sounds; ///< The error flag of each sound played.

    bool isDictationActive() const override { return dictationActive; }
    QString dictationStateName() const override { return dictationActive ? "recording" : "complete"; }
    QDateTime lastCompletionTime() const override { return completedAt; }
    bool isRecorderMinimized() const override { return minimized; }
    void setAgentPendingSend(bool pending) override { pendingSend = pending; }
    void setShortcutsActive(const QStringList& names, bool active) override { shortcutChanges.append({names, active}); }
    void updateNavigationShortcuts() override { ++navigationUpdates; }
    void playUpdateSound(bool isError) override { sounds.append(isError); }
    void hideMinimizedRecorder() override { ++minimizedClosed; }
};

/// One user's folders: data home, runtime folder with the exchange folder.
struct AgentSandbox {
    TempDir root;
    QString home() const { return root.filePath("home"); }
    QString runtime() const { return root.filePath("run"); }
    QString data() const { return root.filePath("data"); }
    QString bin() const { return root.filePath("bin"); }
    QString agentData() const { return data() + "/velmorandine/agent"; }
    QString inbox() const { return agentData() + "/inbox"; }
    QString exchange() const { return runtime() + "/velmorandine-agent"; }

    AgentSandbox();
    AgentSessionManager::Dependencies dependencies(ReplyQueueClock& clock,
                                                   FrontmostApplicationSource* frontmost = nullptr,
                                                   ApplicationActivation* focus = nullptr) const
    {
        return {agentData(), AgentExchangeFolder(exchange()), clock, frontmost, focus};
    }
    /// Writes a payload into the inbox the way the hook does (temporary name, then rename).
    void dropPayload(const QString& name, const QByteArray& json) const;
};

/// The whole text of a file; empty when missing.
QByteArray readAll(const QString& path);

} // namespace velm::test
