#pragma once

#include "platform/AccessibleElement.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QVariantList>

#include <memory>
#include <optional>

namespace velm {

class AtspiChangeListener;

/// A reference to one object on the accessibility bus.
struct AtspiObjectReference {
    QString busName;
    QString path;

    bool isNull() const { return busName.isEmpty() || path.isEmpty() || path == QLatin1String("/org/a11y/atspi/null"); }
};

/// The connection to the AT-SPI accessibility bus, whose address the session
/// bus service org.a11y.Bus hands out. Every call carries its own time limit:
/// a peer that never answers costs at most that limit, and its late reply is
/// dropped. Main thread only.
class AtspiConnection {
public:
    static inline const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
    static inline const QString kRegistryName = QStringLiteral("org.a11y.atspi.Registry");

    /// The accessibility bus of the session, or null when the session bus
    /// has no org.a11y.Bus or the accessibility bus cannot be reached.
    static std::shared_ptr<AtspiConnection> open(int timeoutMs = 1000);
    /// The same through a given session bus.
    static std::shared_ptr<AtspiConnection> open(QDBusConnection session, int timeoutMs);

    explicit AtspiConnection(QDBusConnection bus);
    ~AtspiConnection();

    /// One method call bounded by `timeoutMs`.
    QDBusMessage call(const AtspiObjectReference& target, const QString& interface, const QString& method,
                      const QVariantList& arguments, int timeoutMs) const;
    /// The same call sent without waiting; the answer (or the time-out
    /// error) arrives within `timeoutMs`.
    QDBusPendingCall asyncCall(const AtspiObjectReference& target, const QString& interface, const QString& method,
                               const QVariantList& arguments, int timeoutMs) const;
    /// A property of `interface` read through org.freedesktop.DBus.Properties.
    QDBusMessage property(const AtspiObjectReference& target, const QString& interface, const QString& name,
                          int timeoutMs) const;

    /// The bus name of the accessible application run by the process, found
    /// among the applications registered on the bus; empty when none is.
    QString applicationBusName(qint32 processIdentifier, int timeoutMs);
    /// The toolkit ("Qt", "GTK", "Gecko", "Chromium") of an application.
    QString toolkitName(const QString& busName, int timeoutMs);
    /// Whether the application's toolkit counts text offsets in UTF-16 code
    /// units (Qt does) rather than in Unicode characters (AT-SPI's rule).
    bool countsOffsetsInUtf16(const QString& busName, int timeoutMs);

    /// Whether one Properties.GetAll of an object answers its name,
    /// description and object attributes together, so a read of several
    /// attributes costs one message instead of three. Only toolkits known to
    /// answer it faithfully are asked: Qt's bridge drops its connection on it.
    bool readsPropertiesTogether(const QString& busName, int timeoutMs);

    /// Remembers that an application lacks the Collection interface.
    void markCollectionUnsupported(const QString& busName) { m_withoutCollection.insert(busName); }
    bool isCollectionUnsupported(const QString& busName) const { return m_withoutCollection.contains(busName); }

    /// Remembers that an application's toolkit has no AccessibleId property
    /// (older toolkits), so it is not asked again.
    void markAccessibleIdMissing(const QString& busName) { m_withoutAccessibleId.insert(busName); }
    bool lacksAccessibleId(const QString& busName) const { return m_withoutAccessibleId.contains(busName); }

    QDBusConnection bus() const { return m_bus; }

    /// Roles of objects read in the last kRoleMemoryMs, by bus name and
    /// object path: a walk that comes back within that time (the speaker
    /// poll does) need not ask each object again, and older entries are asked
    /// again. Text roles are never remembered, so a remembered role never
    /// leads to reading an object's text.
    static constexpr qint64 kRoleMemoryMs = 10000;
    std::optional<uint32_t> rememberedRole(const AtspiObjectReference& object) const;
    void rememberRole(const AtspiObjectReference& object, uint32_t role);
    void forgetRole(const AtspiObjectReference& object) { m_roles.remove(object.busName + object.path); }

    /// Names and descriptions of objects, remembered as long as roles are
    /// unless an event of the object's application says it changed: a walk
    /// that comes back asks each object for its children alone. Only on a
    /// connection whose readers start each look at an application's tree
    /// with its window list (AXWindows), which takes the events in; only
    /// where the events are heard (the registry took our request for them);
    /// only for objects whose role is remembered (never text roles).
    enum class Text { name, description };
    /// Turns that memory on for this connection's readers.
    void rememberTextsBetweenLooks() { m_textMemoryWanted = true; }
    /// Whether texts are remembered; starts hearing the applications' events
    /// on first use, and remembers nothing when they cannot be heard.
    bool remembersTexts();
    /// Applies the events heard so far. Every change an application made
    /// before its last answer to us is seen then: called after the first
    /// answer of each look at an application's tree (its window list).
    void takeChanges();
    std::optional<QString> rememberedText(const AtspiObjectReference& object, Text text) const;
    /// `askedAtMs` (connection time): when the answer was asked for; answers
    /// asked before the events were heard are not kept.
    void rememberText(const AtspiObjectReference& object, Text text, const QString& value, qint64 askedAtMs);
    void forgetTexts(const AtspiObjectReference& object) { m_texts.remove(object.busName + object.path); }
    /// Milliseconds since the connection opened.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    /// Whether an application's objects are not asked for their object
    /// attributes now: one that answered kEmptyAttributeReads reads in a row
    /// with empty sets (Qt's bridge answers every object so) is taken at its
    /// word for kRoleMemoryMs, then asked again; one that ever answered an
    /// attribute is always asked.
    static constexpr int kEmptyAttributeReads = 500;
    bool skipsObjectAttributes(const QString& busName) const;
    void noteObjectAttributes(const QString& busName, bool empty);

    /// Messages sent to applications through call, asyncCall and property
    /// since the connection opened: what a walk of a tree costs.
    quint64 messagesSent() const { return m_messagesSent; }

    /// A Properties.Get reply with its variant unwrapped.
    static QDBusMessage unwrapProperty(QDBusMessage reply);

    /// Maps a D-Bus error reply to the accessibility error it stands for.
    static AccessibilityError errorOf(const QDBusMessage& reply);

private:
    QDBusConnection m_bus;
    QHash<qint32, QString> m_busNameByProcess;
    QHash<QString, QString> m_toolkitByBusName;
    QSet<QString> m_withoutCollection;
    QSet<QString> m_withoutAccessibleId;
    QHash<QString, bool> m_propertiesTogetherByBusName;
    mutable quint64 m_messagesSent = 0;
    struct RememberedRole {
        uint32_t role = 0;
        qint64 readAtMs = 0;
    };
    QHash<QString, RememberedRole> m_roles;
    struct AttributeAnswers {
        int emptyInARow = 0;
        bool answeredAny = false;
        std::optional<qint64> trustedSinceMs;
    };
    QHash<QString, AttributeAnswers> m_attributeAnswers;
    struct RememberedTexts {
        std::optional<QString> name;
        std::optional<QString> description;
        qint64 nameAtMs = 0;
        qint64 descriptionAtMs = 0;
    };
    QHash<QString, RememberedTexts> m_texts;
    bool m_textMemoryWanted = false;
    std::unique_ptr<AtspiChangeListener> m_listener;
    /// When the listener was asked for (connection time); none before.
    std::optional<qint64> m_listeningSinceMs;
    QElapsedTimer m_clock;
};

/// Reads an (so) object reference from a reply argument.
AtspiObjectReference atspiObjectReference(const QVariant& argument);
/// Reads an a(so) list of object references from a reply argument.
QList<AtspiObjectReference> atspiObjectReferences(const QVariant& argument);

} // namespace velm
