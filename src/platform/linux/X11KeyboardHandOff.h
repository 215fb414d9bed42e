#pragma once

#include "platform/KeyboardHandOff.h"
#include "platform/linux/X11Display.h"

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace velm {

/// The keyboard handed off through a synchronous passive grab of the
/// answering keys on the armed window (XGrabKey with GrabModeSync): the
/// server freezes the keyboard at such a press and queues what follows;
/// handTo() sets the input focus with the press's time and ends the grab,
/// so that the queued keys go to the new focus; letThrough() replays the
/// press to the window. A connection of its own, so the grab's events come
/// here and not to the toolkit.
class X11KeyboardHandOff final : public QObject, public KeyboardHandOff {
    Q_OBJECT
public:
    explicit X11KeyboardHandOff(const QString& displayName = {}, QObject* parent = nullptr);
    ~X11KeyboardHandOff() override;

    bool arm(const QList<quint64>& windows, std::function<void(quint64 time)> pressed) override;
    void disarm() override;
    void handTo(quint64 target, quint64 time) override;
    void take(quint64 time) override;
    void letThrough(quint64 time) override;

private:
    void processPendingEvents();
    void readQueuedLater();
    /// The keycodes of Space, Return and keypad Enter in the server's map.
    std::vector<unsigned> answerKeycodes();

    X11Display m_display;
    QSocketNotifier* m_notifier = nullptr;
    QList<quint64> m_windows;
    std::function<void(quint64)> m_pressed;
    std::vector<unsigned> m_grabbed;
    /// A press holds the keyboard frozen until it is decided.
    bool m_holding = false;
    /// Events are being read: a disarm from a handler reads none again.
    bool m_reading = false;
};

} // namespace velm
