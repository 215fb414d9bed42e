/*
 * Drives the application's meeting flow from outside, finding elements over the accessibility bus
 * and acting on them with pointer clicks or accessibility actions. connect() has to fill
 * m_application before any search can succeed, because searches start from that node unless the
 * caller supplies another. The flow then runs from openMeetingsPage() through clickNewRecording()
 * to endMeeting(), each relying on the screen the previous one left. These steps return an empty
 * string on success and a description of the missing piece otherwise.
 */
#include "MeetingWindowRoad.h"

#include "DictationDesktop.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"

namespace velm::test {

// The bus address and the display both come from `desktop`, so lookups and input reach the same
// test session. `app` is kept by reference and must outlive this object.
MeetingWindowRoad::MeetingWindowRoad(const DictationDesktop& desktop, VelmorandineProcess& app)
    : m_app(app), m_accessibility(std::make_unique<AtspiClient>(
                      desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))),
      m_keys(desktop.display())
{
}

MeetingWindowRoad::~MeetingWindowRoad() = default;

QString MeetingWindowRoad::connect(int timeoutMs)
{
    if (!m_accessibility->isConnected())
        return QStringLiteral("no accessibility bus on the test desktop");
    if (!m_keys.isConnected())
        return QStringLiteral("no XTest on the test display");
    // Every poll overwrites m_application, so after a timeout it is empty and searches without a
    // `from` find nothing.
    if (!waitUntil([&] { return (m_application = m_accessibility->application(m_app.processId())).has_value(); },
                   timeoutMs))
        return QStringLiteral("the application never appeared on the accessibility bus");
    return {};
}

std::optional<AtspiNode> MeetingWindowRoad::window(const QString& title) const
{
    if (!m_application)
        return std::nullopt;
    // Looks at direct children of the application only, and the title must match in full:
    // "Meeting" does not pick up "Meeting notes".
    for (const AtspiNode& child : m_accessibility->children(*m_application)) {
        if (m_accessibility->name(child) == title && m_accessibility->hasState(child, AtspiClient::State::showing))
            return child;
    }
    return std::nullopt;
}

std::optional<AtspiNode> MeetingWindowRoad::shownWhere(const std::function<bool(const QString&)>& matches,
                                                       bool actionable, int timeoutMs,
                                                       const std::optional<AtspiNode>& from)
{
    std::optional<AtspiNode> found;
    waitUntil(
        [&] {
            // A missing root counts as "not yet", so the wait runs its full time before giving up.
            const std::optional<AtspiNode> root = from ? from : m_application;
            if (!root)
                return false;
            found = m_accessibility->find(*root, [&](const AtspiNode& node) {
                return matches(m_accessibility->name(node)) &&
                       m_accessibility->hasState(node, AtspiClient::State::showing) &&
                       (!actionable || !m_accessibility->actionNames(node).isEmpty());
            });
            return found.has_value();
        },
        timeoutMs);
    return found;
}

std::optional<AtspiNode> MeetingWindowRoad::shown(const QString& name, bool actionable, int timeoutMs,
                                                  const std::optional<AtspiNode>& from)
{
    return shownWhere([&](const QString& candidate) { return candidate == name; }, actionable, timeoutMs, from);
}

bool MeetingWindowRoad::click(const AtspiNode& node)
{
    // An element without an on-screen area fails here instead of being clicked at a meaningless
    // point. An area at (100, 200) sized 80 by 20 is clicked at (139, 209), since QRect's right
    // and bottom edges are inclusive.
    const QRect area = m_accessibility->screenExtents(node);
    return !area.isEmpty() && m_keys.click(area.center());
}

bool MeetingWindowRoad::press(const AtspiNode& node)
{
    const QStringList actions = m_accessibility->actionNames(node);
    return !actions.isEmpty() && m_accessibility->doAction(node, actions.first());
}

QString MeetingWindowRoad::shownElements(const std::optional<AtspiNode>& from) const
{
    QString lines;
    const std::optional<AtspiNode> root = from ? from : m_application;
    if (!root)
        return lines;
    // The predicate collects lines as a side effect and returns false for every node, so no match
    // ends the search early.
    m_accessibility->find(*root, [&](const AtspiNode& node) {
        const QString name = m_accessibility->name(node);
        const QString description = m_accessibility->description(node);
        // One text is enough for a line: a name "Save" without a description gives "Save | ".
        if (!(name.isEmpty() && description.isEmpty()) && m_accessibility->hasState(node, AtspiClient::State::showing))
            lines += name + QStringLiteral(" | ") + description + QLatin1Char('\n');
        return false;
    });
    return lines;
}

QString MeetingWindowRoad::openMeetingsPage()
{
    // An earlier successful connect() is reused; its node is not looked up again.
    if (!m_application) {
        const QString error = connect();
        if (!error.isEmpty())
            return error;
    }
    if (m_app.openWithDesktop(QStringLiteral("velmorandine://settings")) != 0)
        return QStringLiteral("the settings link did not open");
    const std::optional<AtspiNode> tab = shown(QStringLiteral("Meetings"), true, 30000);
    if (!tab)
        return QStringLiteral("no Meetings entry in a shown settings window");
    if (!press(*tab))
        return QStringLiteral("the Meetings entry did not take its action");
    // Taking the action does not prove the page changed, so success waits for an element of the
    // page itself.
    if (!shown(QStringLiteral("New recording"), true, 20000))
        return QStringLiteral("the Meetings page offers no \"New recording\"; shown:\n") + shownElements();
    return {};
}

QString MeetingWindowRoad::clickNewRecording()
{
    const std::optional<AtspiNode> button = shown(QStringLiteral("New recording"), true, 20000);
    if (!button)
        return QStringLiteral("no \"New recording\" on show");
    if (!click(*button))
        return QStringLiteral("\"New recording\" has no place on screen to click");
    if (!waitUntil([&] { return window(QString::fromLatin1(kLiveWindowTitle)).has_value(); }, 20000))
        return QStringLiteral("the live meeting window did not appear");
    return {};
}

QString MeetingWindowRoad::endMeeting()
{
    const std::optional<AtspiNode> live = window(QString::fromLatin1(kLiveWindowTitle));
    if (!live)
        return QStringLiteral("no live meeting window");
    const std::optional<AtspiNode> end = shown(QStringLiteral("End recording"), true, 10000, live);
    if (!end)
        return QStringLiteral("the live window offers no \"End recording\"; shown:\n") + shownElements(live);
    // The pointer comes first; the accessibility action is tried only when the click reports
    // failure.
    if (!click(*end) && !press(*end))
        return QStringLiteral("\"End recording\" could not be chosen");
    // The confirmation asks before the meeting stops.
    std::optional<AtspiNode> confirm;
    const bool asked = waitUntil(
        [&] {
            // Dereferencing m_application is sound here because window() returns nothing without
            // it. The search covers the whole application, not just the live window.
            confirm = m_accessibility->find(*m_application, [&](const AtspiNode& node) {
                // The confirming button has the same name as the one just chosen, so `*end` must
                // be excluded or the search could return the first button again.
                if (m_accessibility->name(node) != QStringLiteral("End recording") || node == *end ||
                    !m_accessibility->hasState(node, AtspiClient::State::showing) ||
                    m_accessibility->actionNames(node).isEmpty())
                    return false;
                return true;
            });
            return confirm.has_value();
        },
        10000);
    if (!asked)
        return QStringLiteral("no confirmation asked before ending; shown:\n") + shownElements();
    if (!press(*confirm))
        return QStringLiteral("the confirmation's \"End recording\" did not take its action");
    // Success means the confirmation took its action; a caller that needs the live window gone has
    // to wait for that itself.
    return {};
}

} // namespace velm::test
