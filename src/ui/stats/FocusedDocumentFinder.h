#pragma once

#include "ui/stats/ComposerPasteWatch.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace velm {

class FocusedElementReader;
class FrontmostApplicationSource;

/// The web document that holds the keyboard focus in the frontmost
/// application: the focused element's nearest web area and its address.
/// Nothing is reported where no address can be read (accessibility off, a
/// browser that exposes none, a Wayland-native window).
///
/// Only the frontmost application is named on the main thread; the
/// accessibility reads (tens of milliseconds of bus round trips) run on a
/// worker thread of the finder's own, one check at a time, and the result is
/// handed back on the main thread.
class FocusedDocumentFinder final : public BrowserDocumentFinder {
public:
    /// Makes the reader the worker uses for every check; called on the
    /// worker thread, where the reader then lives and dies.
    using ReaderFactory = std::function<std::unique_ptr<FocusedElementReader>()>;

    FocusedDocumentFinder(FrontmostApplicationSource& frontmost, ReaderFactory makeReader);
    /// Waits for a check that is under way (each read is bounded by the
    /// reader's time-outs); its result is dropped.
    ~FocusedDocumentFinder() override;
    FocusedDocumentFinder(const FocusedDocumentFinder&) = delete;
    FocusedDocumentFinder& operator=(const FocusedDocumentFinder&) = delete;

    /// `done` runs on the main thread unless `context` was destroyed first.
    void findDocuments(QObject* context, std::function<void(QVector<BrowserDocument>)> done) override;

    /// The focused document of the process, read through `reader`; blocking.
    static QVector<BrowserDocument> readFocusedDocument(FocusedElementReader& reader, qint32 processIdentifier);

private:
    struct Worker;

    FrontmostApplicationSource& m_frontmost;
    std::shared_ptr<Worker> m_worker;
    QThreadPool m_pool;
    /// Lives on the main thread while checks may still answer: results are
    /// posted to it.
    QObject m_receiver;
};

} // namespace velm
