#include "platform/linux/AtspiChangeListener.h"

#include <QDBusMessage>
#include <QDeadlineTimer>

namespace velm {

namespace {
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kRegistryName = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
/// Names, descriptions and roles are what our readers take from memory.
const QString kPropertyChanges = QStringLiteral("object:property-change");
} // namespace

AtspiChangeListener::AtspiChangeListener(QDBusConnection bus, int timeoutMs) : m_bus(std::move(bus))
{
    m_thread.setObjectName(QStringLiteral("atspi-changes"));
    moveToThread(&m_thread);
    m_thread.start();
    // Every member of the object events: whatever an event says of an
    // object, what was read of it before is no longer trusted.
    if (!m_bus.connect(QString(), QString(), kObjectEvents, QString(), this, SLOT(objectEvent(QDBusMessage))))
        return;
    QDBusMessage request =
        QDBusMessage::createMethodCall(kRegistryName, kRegistryPath, kRegistryName, QStringLiteral("RegisterEvent"));
    request.setArguments({kPropertyChanges, QStringList(), QString()});
    QDBusMessage reply = m_bus.call(request, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
        reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        // Older registries take the event name alone; a silent one is not
        // asked again.
        request.setArguments({kPropertyChanges});
        reply = m_bus.call(request, QDBus::Block, timeoutMs);
    }
    m_listening = reply.type() == QDBusMessage::ReplyMessage;
    if (!m_listening)
        m_bus.disconnect(QString(), QString(), kObjectEvents, QString(), this, SLOT(objectEvent(QDBusMessage)));
}

AtspiChangeListener::~AtspiChangeListener()
{
    m_bus.disconnect(QString(), QString(), kObjectEvents, QString(), this, SLOT(objectEvent(QDBusMessage)));
    m_thread.quit();
    m_thread.wait();
}

void AtspiChangeListener::objectEvent(const QDBusMessage& event)
{
    QMutexLocker lock(&m_mutex);
    if (m_changes.all)
        return;
    if (m_changes.objects.size() >= kMostKept) {
        m_changes.objects.clear();
        m_changes.all = true;
        return;
    }
    m_changes.objects.insert(event.service() + event.path());
}

AtspiChangeListener::Changes AtspiChangeListener::takeChanges(int waitMs)
{
    // A mark queued behind the deliveries of every event read so far: once
    // the listener's thread has run it, those events are counted.
    QMutexLocker lock(&m_mutex);
    const quint64 mark = ++m_marksSent;
    lock.unlock();
    QMetaObject::invokeMethod(
        this,
        [this, mark] {
            QMutexLocker counted(&m_mutex);
            m_marksCounted = std::max(m_marksCounted, mark);
            m_counted.wakeAll();
        },
        Qt::QueuedConnection);
    lock.relock();
    const QDeadlineTimer deadline(waitMs);
    while (m_marksCounted < mark)
        if (!m_counted.wait(&m_mutex, deadline)) {
            m_changes.all = true;
            break;
        }
    Changes taken = std::move(m_changes);
    m_changes = {};
    return taken;
}

} // namespace velm
