/*
 * Stands in for the meeting and listens to the notification bus in the pill tests. The meeting
 * answers from public fields: writing one changes what the model will read but signals nothing, so
 * a test emits the matching signal itself unless it uses setState.
 */
#pragma once

#include "ui/pill/MeetingPillSource.h"
#include "util/NotificationCenter.h"

#include <QCoreApplication>
#include <QStringList>

#include <vector>

namespace velm::test {

/// A meeting the test drives by hand.
class FakeMeeting final : public MeetingPillSource {
public:
    State meetingState = State::idle;
    std::optional<QDateTime> startedAt;
    bool discard = false;
    bool windowVisible = false;
    bool windowFocused = false;
    int expansions = 0;
    int restoresCleared = 0;
    Levels meetingLevels;

    State state() const override { return meetingState; }
    std::optional<QDateTime> recordingStartedAt() const override { return startedAt; }
    bool discardOnFinish() const override { return discard; }
    bool isWindowVisible() const override { return windowVisible; }
    bool isWindowFocused() const override { return windowFocused; }
    bool isModalPresented() const override { return false; }
    Levels levels() const override { return meetingLevels; }
    void expandMeetingWindowFromPill() override { ++expansions; }
    void clearApplicationToRestore() override { ++restoresCleared; }
    // Kept as a history rather than a last value, so a repeated or needless disarm is visible.
    void armMeetingGenie(bool hovering) override { arming.push_back(hovering); }
    /// Every arm (true) and disarm (false), in order.
    std::vector<bool> arming;

    void setState(State state)
    {
        // Written before the signal goes out, so a slot that calls state() while handling it reads
        // the new value.
        meetingState = state;
        emit stateChanged();
    }
};

/// Every notification of the names given, with its object, in order.
class PostedNotifications {
public:
    PostedNotifications(NotificationCenter& bus, const QStringList& names)
    {
        for (const QString& name : names)
            bus.addObserver(name, &m_context, [this](const Notification& n) { posted.append({n.name, n.object}); });
    }

    // Runs pending events first, so posts still waiting in the event loop are counted. The entries
    // stay in the list, and a test checking several steps clears posted between them.
    QStringList names()
    {
        QCoreApplication::processEvents();
        QStringList list;
        for (const auto& entry : posted)
            list << entry.first;
        return list;
    }

    QList<std::pair<QString, QVariant>> posted;

private:
    // Context for each observer, whose callback appends to posted. Declared after the list, it is
    // destroyed first, while the list still exists.
    QObject m_context;
};

} // namespace velm::test
