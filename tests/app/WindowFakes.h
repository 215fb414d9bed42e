/*
 * Recording fakes for tests of window handling: the chat surface logs its calls as text and
 * remembers the window it follows, while the agent sessions return preset answers and note what
 * they were asked. A test sets the public fields, runs the code under test and reads them back.
 */
#pragma once

#include "app/AgentWindowPorts.h"

#include <QStringList>
#include <QWidget>

namespace velm::test {

/// A chat surface that records what the windows ask of it.
class FakeChatSurface : public ChatSurface {
public:
    // `calls` is borrowed and must outlive the surface; fakes sharing one list record the order of
    // calls between them.
    explicit FakeChatSurface(QStringList& calls, bool needsMeasurement = false)
        : m_calls(calls), m_needsMeasurement(needsMeasurement)
    {
        panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        panel.resize(300, 128);
    }
    QWidget panel;
    QWidget* tracked = nullptr;

    QWidget& window() override { return panel; }
    bool needsMeasurement() const override { return m_needsMeasurement; }
    void attach(QWidget& recordingWindow) override
    {
        m_calls << QStringLiteral("attach");
        tracked = &recordingWindow;
    }
    void detach(bool restoreTrackedAlpha) override
    {
        m_calls << QStringLiteral("detach");
        // The opacity is set before `tracked` is cleared. `stopTracking` also clears it but leaves
        // the opacity alone.
        if (restoreTrackedAlpha && tracked)
            tracked->setWindowOpacity(1);
        tracked = nullptr;
    }
    void stopTracking() override
    {
        m_calls << QStringLiteral("stopTracking");
        tracked = nullptr;
    }
    void resetFadeIn() override { m_calls << QStringLiteral("resetFadeIn"); }

private:
    QStringList& m_calls;
    bool m_needsMeasurement;
};

/// Agent sessions as the windows see them.
class FakeAgentSessions : public AgentSessionWindows {
public:
    int closeAnswer = 1;
    int closeQueries = 0;
    QStringList active;
    QString displayed;
    bool pendingShow = true;
    bool activationPending = false;
    QStringList shown;

    int resolvePendingRequestForClose() override
    {
        // Counts each query, so a test can tell an unasked question from an answered one.
        ++closeQueries;
        return closeAnswer;
    }
    QStringList activeSessionIds() const override { return active; }
    QString displayedSessionId() const override { return displayed; }
    bool pendingShowOnWindowClose() const override { return pendingShow; }
    void setPendingShowOnWindowClose(bool pending) override { pendingShow = pending; }
    void showSessionWithLayoutHint(const QString& id) override { shown << id; }
    bool agentActivationPending() const override { return activationPending; }
};

} // namespace velm::test
