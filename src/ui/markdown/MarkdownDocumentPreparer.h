#pragma once

#include "ui/markdown/MarkdownDisplayForm.h"
#include "ui/markdown/MarkdownRunApplier.h"

#include "velmomarkdown/MarkdownStyler.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextOption>

#include <atomic>
#include <memory>

class QTextDocument;

namespace velm {

/// Builds the QTextDocument of a large note on a worker thread: its text
/// and its formats, parsed and styled there, so that the GUI thread only
/// takes it over (and lays it out in steps). Writing the formats of tens of
/// thousands of paragraphs takes seconds. Main thread only; the work runs
/// on the global thread pool.
class MarkdownDocumentPreparer : public QObject {
    Q_OBJECT
public:
    /// Notes from this many UTF-16 units or lines on are prepared here; a
    /// smaller one is styled in place within a frame's time.
    static constexpr qsizetype kLeastPreparedUnits = 24 * 1024;
    static constexpr int kLeastPreparedLines = 1000;
    static bool worthPreparing(QStringView display);

    /// Everything the worker needs, as values: nothing it reads is shared
    /// with the main thread except the immutable text.
    struct Request {
        /// The note as shown, or, with `stored` set, as stored: converted
        /// then on the worker (titles looked up with the configuration's
        /// services, which are the do-nothing ones there).
        QString text;
        bool stored = false;
        /// The links of a `text` shown already.
        velmomarkdown::WikiLinkService::LinkMap links;
        QFont font;
        double documentMargin = 0;
        QTextOption option;
        double pageWidth = 0;
        /// Styled with `styling` (its text, ranges, tokens and link ids are
        /// filled in on the worker) unless too large to style; else every
        /// paragraph gets the body formats alone.
        bool styled = false;
        velmomarkdown::MarkdownStyler::Request styling;
        velmomarkdown::MarkdownEditorConfiguration configuration;
        MarkdownRunApplier::Body body;
        velmomarkdown::MarkdownEditorTheme theme;
        velmomarkdown::Appearance appearance = velmomarkdown::Appearance::light;
        /// Runs of plain lines held as joined blocks (for the lazy layout).
        bool joinLines = false;
    };

    explicit MarkdownDocumentPreparer(QObject* parent = nullptr);
    ~MarkdownDocumentPreparer() override;

    /// Starts a preparation; the one running, if any, is dropped.
    void start(Request request);
    /// Drops the preparation running; its document never arrives.
    void cancel();
    bool isRunning() const { return m_running; }
    /// The page width the running (or last) preparation lays out for.
    double pageWidth() const { return m_pageWidth; }

signals:
    /// The prepared document, owned by the receiver from now on and living
    /// on the main thread; the note as it shows; whether it was styled.
    void prepared(QTextDocument* document, const velm::MarkdownDisplayForm& form, bool styled);

private:
    struct Shared;
    std::shared_ptr<Shared> m_current;
    bool m_running = false;
    double m_pageWidth = 0;
};

} // namespace velm
