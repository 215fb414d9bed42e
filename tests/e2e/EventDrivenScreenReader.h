#pragma once

#include "support/AtspiClient.h"
#include "support/AtspiEventListener.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velm::test {

/// A screen reader as a user runs one: it registers for the applications'
/// events and polls nothing. On an event it reads the object the event names
/// (its role once, its name when new or renamed, its states, the text of a
/// changed range) and keeps what it learnt; it walks the tree only when the
/// focus moves (the new focus's parents) and reads a child added only under
/// the focus's path.
class EventDrivenScreenReader {
public:
    explicit EventDrivenScreenReader(const QString& sessionBusAddress);

    /// Registers for object, window and focus events; false when the
    /// registry did not take them.
    bool start();
    /// Takes `focus` as where the user is (what a reader learns of the
    /// active window when it starts) and reads its path to the root.
    void focusOn(const AtspiNode& focus);
    /// Handles every event heard since the last call.
    void handlePending();

    int eventsHeard() const { return m_eventsHeard; }
    /// The calls it made to the application, and the focus walks among them.
    int callsMade() const { return m_calls; }
    int focusWalks() const { return m_focusWalks; }
    const QMap<QString, int>& eventKinds() const { return m_kinds; }
    const QMap<std::pair<QString, QString>, int>& eventSources() const { return m_sources; }
    QString eventBus() const { return m_eventBus; }

private:
    struct Known {
        std::optional<unsigned> role;
        std::optional<QString> name;
        std::optional<AtspiNode> parent;
        bool parentKnown = false;
    };
    Known& learn(const AtspiNode& node, bool renamed);
    void walkFocusPath(const AtspiNode& focus);

    AtspiEventListener m_listener;
    AtspiClient m_client;
    QHash<QString, Known> m_known; // by path
    QSet<QString> m_focusPath;
    int m_eventsHeard = 0;
    int m_calls = 0;
    int m_focusWalks = 0;
    QMap<QString, int> m_kinds;
    QMap<std::pair<QString, QString>, int> m_sources;
    QString m_eventBus;
};

} // namespace velm::test
