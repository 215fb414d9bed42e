#pragma once

#include "support/AtspiClient.h"

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velm::test {

/// Hears the accessibility bus's events as a screen reader does: it asks the
/// registry for the kinds it wants (applications send only what someone has
/// asked for) and keeps every event that arrives, in order.
class AtspiEventListener : public QObject {
    Q_OBJECT
public:
    struct Event {
        /// As listeners name them: "object:state-changed:showing",
        /// "object:property-change:accessible-name".
        QString kind;
        int detail1 = 0;
        /// A text change's length, for example.
        int detail2 = 0;
        AtspiNode source;
        /// The source's name and role when the event arrived, for the kinds
        /// asked to be described.
        QString name;
        unsigned role = 0;
        /// The object the event names besides its source (the child added
        /// or removed), when it names one.
        std::optional<AtspiNode> object;
    };

    /// Connects to the accessibility bus that the session bus at
    /// `sessionBusAddress` hands out.
    explicit AtspiEventListener(const QString& sessionBusAddress, int timeoutMs = 3000);
    ~AtspiEventListener() override;
    AtspiEventListener(const AtspiEventListener&) = delete;
    AtspiEventListener& operator=(const AtspiEventListener&) = delete;

    /// Registers for `kinds` ("object:", "window:"); false when the bus or
    /// the registry did not answer. Events whose kind starts with one of
    /// `described` get their source's name and role, read as they arrive
    /// (as a screen reader reads them before the next change).
    bool listen(const QStringList& kinds, const QStringList& described = {});
    /// Whether applications have been told of the registration: the registry
    /// lists it among the registered events.
    bool isRegistered(const QString& kind) const;

    QList<Event> events() const { return m_events; }
    void clear() { m_events.clear(); }

private Q_SLOTS:
    void onSignal(const QDBusMessage& message);

private:
    QString m_sessionAddress;
    QString m_sessionName;
    QString m_busName;
    bool m_connected = false;
    int m_timeoutMs;
    QList<Event> m_events;
    QStringList m_described;
    std::unique_ptr<AtspiClient> m_reader;
};

} // namespace velm::test
