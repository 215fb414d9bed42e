/*
 * Keeps a list of named observers and calls the matching ones on the thread this object lives in.
 * post() delivers at once on that thread and otherwise goes through postOnMain(), which queues the
 * call; both end in deliver(). The list has no lock, so only that thread may touch it.
 */
#include "util/NotificationCenter.h"

#include "util/MainThread.h"

namespace velm {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter(QCoreApplication::instance());
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    const ObserverId id = m_nextId++;
    // The bound flag is stored because a QPointer cleared by destruction looks the same as one
    // that was never set.
    m_observers.push_back({id, name, context, context != nullptr, std::make_shared<Handler>(std::move(handler))});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(m_observers, [id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::removeObservers(QObject* context)
{
    // A null `context` matches the observers that were added without one.
    std::erase_if(m_observers, [context](const Observer& o) { return o.context == context; });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    // On this path the handlers have run before post() returns.
    if (QThread::currentThread() == thread())
        deliver({name, object, userInfo});
    else
        postOnMain(name, object, userInfo);
}

void NotificationCenter::postOnMain(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    QPointer<NotificationCenter> self(this);
    QMetaObject::invokeMethod(
        this, [self, notification = Notification{name, object, userInfo}] {
            if (self)
                self->deliver(notification);
        },
        Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Observers may add or remove observers while being called: work on a copy
    // and skip the ones that went away meanwhile.
    std::erase_if(m_observers, [](const Observer& o) { return o.isGone(); });
    // Shared ownership keeps a handler alive while it runs, even if it removes itself.
    std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
    for (const auto& observer : m_observers)
        if (observer.name == notification.name)
            targets.emplace_back(observer.id, observer.handler);
    for (const auto& [id, handler] : targets) {
        // Looked up again before each call: if the first handler removes the second, the second is
        // skipped. One added meanwhile waits for the next post.
        const bool stillObserving = std::any_of(m_observers.begin(), m_observers.end(), [id = id](const Observer& o) {
            return o.id == id && !o.isGone();
        });
        if (stillObserving)
            (*handler)(notification);
    }
}

} // namespace velm
