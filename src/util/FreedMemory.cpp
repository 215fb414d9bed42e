#include "util/FreedMemory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#if defined(VELM_HAVE_MALLOC_TRIM)
#include <malloc.h>
#endif

namespace velm {

void FreedMemory::returnToSystem()
{
#if defined(VELM_HAVE_MALLOC_TRIM)
    // Trimming walks the whole heap: never on the GUI thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void FreedMemory::returnToSystemHere()
{
#if defined(VELM_HAVE_MALLOC_TRIM)
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        returnToSystem();
        return;
    }
    malloc_trim(0);
#endif
}

void FreedMemory::returnToSystemThen(QObject* context, std::function<void()> done)
{
    QThreadPool::globalInstance()->start([context = QPointer<QObject>(context), done = std::move(done)] {
#if defined(VELM_HAVE_MALLOC_TRIM)
        malloc_trim(0);
#endif
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        // Checked on the main thread, where `context` lives and may go.
        QMetaObject::invokeMethod(
            application,
            [context, done] {
                if (context)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void FreedMemory::reuseFreedBlocks()
{
#if defined(VELM_HAVE_MALLOC_TRIM)
    // Fixed thresholds: glibc's own start mapping every block of 128 kB or
    // more until one is freed, and a free end of the heap over the trim
    // threshold is unmapped at each free, so a frame's picture would be
    // faulted in again the next frame.
    constexpr int kKeptBlockBytes = 32 << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kKeptBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBlockBytes);
#endif
}

} // namespace velm
