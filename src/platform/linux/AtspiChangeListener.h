#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

namespace velm {

/// Hears the object events that applications send on the accessibility bus
/// (a changed name, description, role, ...) and keeps the identities (bus
/// name and object path) of the objects they name until they are taken.
/// Asks the registry for property changes, so toolkits send them; the
/// registry forgets that when the connection closes. The events are counted
/// on a thread of the listener's own, so they never pile up while nobody
/// takes them.
class AtspiChangeListener final : public QObject {
    Q_OBJECT
public:
    /// Listens on `bus`; whether it could is told by isListening(). Any thread.
    AtspiChangeListener(QDBusConnection bus, int timeoutMs);
    ~AtspiChangeListener() override;

    /// Whether the registry took the request and the events are heard.
    bool isListening() const { return m_listening; }

    struct Changes {
        QSet<QString> objects;
        /// Too many to keep, or the count could not be brought up to date:
        /// take every object as changed.
        bool all = false;
    };
    /// The objects named by events heard since the last take. Every event
    /// this process read before the call is among them: an event that an
    /// application sent before its answer to one of our messages is, once
    /// that answer is in. Blocks until the listener's thread has counted
    /// them, at most `waitMs`. Any thread.
    Changes takeChanges(int waitMs = 200);

    /// Most objects kept between two takes.
    static constexpr qsizetype kMostKept = 20000;

private slots:
    void objectEvent(const QDBusMessage& event);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
    QThread m_thread;
    QMutex m_mutex;
    QWaitCondition m_counted;
    quint64 m_marksSent = 0;
    quint64 m_marksCounted = 0;
    Changes m_changes;
};

} // namespace velm
