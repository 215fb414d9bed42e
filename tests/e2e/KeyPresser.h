#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

struct _XDisplay;

namespace velm::test {

/// Presses keys (and clicks) on an X display through XTest, as a keyboard
/// and mouse would: the events go through the server's grabs and focus like
/// real ones.
class KeyPresser {
public:
    explicit KeyPresser(const QString& display);
    ~KeyPresser();
    KeyPresser(const KeyPresser&) = delete;
    KeyPresser& operator=(const KeyPresser&) = delete;

    bool isConnected() const { return m_display != nullptr; }

    /// Keys by keysym name ("Control_L", "Alt_L", "space", "a"), held in
    /// order and released in reverse. False for an unknown name.
    bool press(const QStringList& keys);
    /// Holds the keys down until release().
    bool hold(const QStringList& keys);
    void release();
    /// Whether another client holds a passive grab of this combination (the
    /// last key, with the ones before it as modifiers): the way to tell that
    /// an application's global shortcut is in place.
    bool isGrabbedElsewhere(const QStringList& keys);
    /// CLOCK_MONOTONIC nanoseconds when the server had the last key event.
    qint64 lastEventNs() const { return m_lastEventNs; }
    /// Types plain text of letters, digits, spaces and the punctuation of
    /// file paths and addresses (/ . , - _ :).
    bool type(const QString& text);
    /// Moves the pointer to a point of the screen and clicks the left button there.
    bool click(const QPoint& screenPoint);
    /// Moves the pointer without pressing anything.
    bool moveTo(const QPoint& screenPoint);
    /// Presses (`down`) or releases a pointer button: 1 left, 3 right.
    bool button(int number, bool down);

private:
    bool sendKeys(const QStringList& keys, bool down);
    void sync();

    _XDisplay* m_display = nullptr;
    QStringList m_held;
    qint64 m_lastEventNs = 0;
};

} // namespace velm::test
