#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velm {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

/// The internal notification bus. Observers always run on the main thread;
/// posts made on another thread are moved to it.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = quint64;

    explicit NotificationCenter(QObject* parent = nullptr);

    /// The application's bus. Services take a reference in their constructor;
    /// tests construct their own.
    static NotificationCenter& defaultCenter();

    /// Observes `name` until `context` (when given) is destroyed or
    /// removeObserver is called.
    /// Main thread only.
    ObserverId addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(ObserverId id);
    void removeObservers(QObject* context);

    /// Delivers now when called on the main thread, else on a later main turn.
    /// Any thread.
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    /// Always delivers on a later turn of the main loop. Any thread.
    void postOnMain(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

private:
    void deliver(const Notification& notification);

    struct Observer {
        ObserverId id;
        QString name;
        QPointer<QObject> context;
        bool bound; // false: observes until removed
        bool isGone() const { return bound && context.isNull(); }
        std::shared_ptr<Handler> handler;
    };
    std::vector<Observer> m_observers;
    ObserverId m_nextId = 1;
};

} // namespace velm
