#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace velm::test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer asking;
    for (;;) {
        asking.start();
        if (condition())
            return true;
        const qint64 askedMs = asking.elapsed();
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A costly condition (a walk through another program's accessibility
        // tree) asked back to back keeps a core busy here and in the program
        // that answers: pause three times as long as it took, up to the 10 ms
        // Qt's own waits pause.
        QThread::msleep(unsigned(std::clamp<qint64>(askedMs * 3, 1, 10)));
    }
}

void spinFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace velm::test
