#pragma once

#include "support/DBusMockBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace velm::test {

/// A desktop portal stand-in on a bus, answering in a thread of its own (so
/// that blocking calls of the code under test are answered too). It offers
/// the interfaces it is given, answers every request through the
/// Request/Response pattern with the scripted answer of its method, and
/// records every call.
class ScriptedPortal {
public:
    struct Call {
        QString interface;
        QString member;
        QVariantList arguments;
        /// The options map of a portal call (its a{sv} argument), if any.
        QVariantMap options() const;
    };
    struct Answer {
        uint response = 0;
        QVariantMap results;
        /// Replies to the call but never sends the Response.
        bool silent = false;
    };

    ScriptedPortal(const QString& busAddress, const QStringList& interfaces);
    ~ScriptedPortal();
    bool isRegistered() const { return m_registered; }

    /// The answer to `member` from now on; CreateSession answers a session
    /// handle and Start every device unless told otherwise.
    void setAnswer(const QString& member, Answer answer);
    QList<Call> calls() const;
    QList<Call> callsOf(const QString& member) const;
    /// The version property `interface` tells; 1 unless told.
    void setVersion(const QString& interface, uint version);
    uint version(const QString& interface) const;
    /// Calls of `member` get no reply until releaseHeldReply(): a portal
    /// that answers late, or out of order.
    void holdReplies(const QString& member);
    /// The calls still waiting for their reply.
    int heldReplyCount() const;
    /// Replies to the held call at `index` (0 the oldest), with an error
    /// if told so.
    void releaseHeldReply(int index, bool failed = false);
    /// Sends a signal from the portal's connection.
    void emitSignal(const QString& path, const QString& interface, const QString& member,
                    const QVariantList& arguments);

    // Used by the portal's handler thread.
    QStringList interfaces() const { return m_interfaces; }
    void record(const Call& call);
    /// Keeps `message` for a later reply when its member's replies are held.
    bool holdReply(const QDBusMessage& message);
    Answer answerFor(const QString& member) const;
    QDBusConnection connection() const { return m_connection; }

private:
    QStringList m_interfaces;
    QString m_connectionName;
    QDBusConnection m_connection;
    QThread m_thread;
    std::unique_ptr<QObject> m_handler;
    bool m_registered = false;
    mutable QMutex m_lock;
    QList<Call> m_calls;
    QHash<QString, Answer> m_answers;
    QStringList m_heldMembers;
    QHash<QString, uint> m_versions;
    QList<QDBusMessage> m_held;
};

} // namespace velm::test
