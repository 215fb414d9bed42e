#include "ui/stats/FocusedDocumentFinder.h"

#include "accessibility/WebAreaReaders.h"
#include "platform/FocusedElementReader.h"
#include "platform/FrontmostApplication.h"

#include <QCoreApplication>
#include <QPointer>

namespace velm {

struct FocusedDocumentFinder::Worker {
    ReaderFactory makeReader;
    /// Touched by pool tasks only, which run one at a time.
    std::unique_ptr<FocusedElementReader> reader;
};

FocusedDocumentFinder::FocusedDocumentFinder(FrontmostApplicationSource& frontmost, ReaderFactory makeReader)
    : m_frontmost(frontmost), m_worker(std::make_shared<Worker>(Worker{std::move(makeReader), nullptr}))
{
    m_pool.setMaxThreadCount(1);
    // The thread stays between the half-second checks.
    m_pool.setExpiryTimeout(-1);
}

FocusedDocumentFinder::~FocusedDocumentFinder()
{
    // The reader's bus connection is closed on the thread that used it.
    m_pool.start([worker = m_worker] { worker->reader.reset(); });
    m_pool.waitForDone();
}

QVector<BrowserDocument> FocusedDocumentFinder::readFocusedDocument(FocusedElementReader& reader,
                                                                    qint32 processIdentifier)
{
    QVector<BrowserDocument> documents;
    // Each read is bounded by the reader's time-out; the address is compared
    // only, never logged.
    if (AccessibleElementPtr focused = reader.focusedAXElement(processIdentifier)) {
        if (AccessibleElementPtr area = webAreaAncestor(focused)) {
            const AccessibilityRead<QString> address = area->stringAttribute(QStringLiteral("AXURL"));
            if (!address.failed() && address.value && !address.value->isEmpty())
                documents.append({*address.value, true});
        }
    }
    return documents;
}

void FocusedDocumentFinder::findDocuments(QObject* context, std::function<void(QVector<BrowserDocument>)> done)
{
    const std::optional<RunningApplication> front = m_frontmost.frontmostApplication();
    // Our own window (the share sheet) is never the composer, and reading
    // our own tree would wait on our own main thread.
    if (!front || front->processIdentifier <= 0 || front->processIdentifier == QCoreApplication::applicationPid()) {
        done({});
        return;
    }
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QObject* target = &m_receiver;
    m_pool.start([worker = m_worker, processIdentifier = front->processIdentifier, target, hasContext, guard,
                  done = std::move(done)]() mutable {
        if (!worker->reader && worker->makeReader)
            worker->reader = worker->makeReader();
        QVector<BrowserDocument> documents;
        if (worker->reader)
            documents = readFocusedDocument(*worker->reader, processIdentifier);
        // The receiver outlives every task (the destructor waits for them).
        QMetaObject::invokeMethod(
            target,
            [hasContext, guard, done = std::move(done), documents = std::move(documents)] {
                if (!hasContext || guard)
                    done(documents);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velm
