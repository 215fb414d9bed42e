#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace velm {

/// Coalesces a burst of requests into one delayed action: only the last call
/// of a burst runs, one delay after it. The action runs on `executor` (by
/// default the global thread pool), not on the calling thread.
/// Owner thread only (it must have an event loop).
class Debouncer : public QObject {
    Q_OBJECT
public:
    using Executor = std::function<void(std::function<void()>)>;

    explicit Debouncer(QObject* parent = nullptr);
    explicit Debouncer(Executor executor, QObject* parent = nullptr);
    ~Debouncer() override;

    /// Cancels the pending action (one already running is not interrupted).
    void debounce(double delaySeconds, std::function<void()> action);
    void cancel();

private:
    Executor m_executor;
    QTimer* m_timer = nullptr;
    std::function<void()> m_pending;
};

} // namespace velm
