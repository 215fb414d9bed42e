#pragma once

#include "platform/linux/X11Display.h"

#include <QCoroTask>
#include <QSet>

#include <chrono>
#include <memory>

namespace velm {

/// Tells when the program holding the keyboard focus has read the events
/// queued for it: it is sent a _NET_WM_PING, which a program answers as it
/// handles it, after every event queued before it. A program that looks keys
/// up only when it handles them (Tk does) meets a lent key's new symbols by
/// then, not the map given back after. Programs that do not answer pings
/// (no _NET_WM_PING in WM_PROTOCOLS) cannot be asked. A connection of its
/// own: the answer goes to the root window, whose substructure events it
/// selects only while it waits. Main thread.
class X11KeysReadProbe {
public:
    explicit X11KeysReadProbe(const QString& displayName = {});

    /// True once the focused program has read every event the server queued
    /// for it before this call; false when it cannot be asked or has not
    /// answered within `timeout`. Safe to leave waiting when this ends.
    QCoro::Task<bool> untilRead(std::chrono::milliseconds timeout);

private:
    X11Display m_display;
    unsigned long m_nextStamp = 1;
    int m_waiting = 0;
    QSet<unsigned long> m_answered;
    /// Lets a wait that resumes after this ended leave without touching it.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace velm
