#include "ui/markdown/MarkdownDocumentPreparer.h"

#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/TokenBuilder.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

namespace velm {

using namespace velmomarkdown;

/// What a running preparation and its starter share: whether it is still
/// wanted, and the document once built. A document nobody takes goes on the
/// main thread, where it lives by then.
struct MarkdownDocumentPreparer::Shared {
    std::atomic<bool> cancelled{false};
    QTextDocument* document = nullptr;
    MarkdownDisplayForm form;
    bool styled = false;
    ~Shared()
    {
        if (!document) {
            return;
        }
        // While the application goes, its queued calls are destroyed with its
        // event list locked: posting a deletion then would wait on itself.
        if (QCoreApplication::closingDown() && document->thread() == QThread::currentThread()) {
            delete document;
        } else {
            document->deleteLater();
        }
    }
};

bool MarkdownDocumentPreparer::worthPreparing(QStringView display)
{
    if (display.size() >= kLeastPreparedUnits) {
        return true;
    }
    return display.count(u'\n') + 1 >= kLeastPreparedLines;
}

MarkdownDocumentPreparer::MarkdownDocumentPreparer(QObject* parent) : QObject(parent) {}

MarkdownDocumentPreparer::~MarkdownDocumentPreparer()
{
    cancel();
}

void MarkdownDocumentPreparer::cancel()
{
    if (m_current) {
        m_current->cancelled = true;
        m_current.reset();
    }
    m_running = false;
}

void MarkdownDocumentPreparer::start(Request request)
{
    cancel();
    auto shared = std::make_shared<Shared>();
    m_current = shared;
    m_running = true;
    m_pageWidth = request.pageWidth;
    QThread* const home = thread();
    // Only read on the main thread, and only while not cancelled: the
    // destructor cancels.
    MarkdownDocumentPreparer* const self = this;
    QThreadPool::globalInstance()->start([shared, home, self, request = std::move(request)]() mutable {
        if (shared->cancelled) {
            return;
        }
        MarkdownDisplayForm form;
        if (request.stored) {
            form = MarkdownDisplayForm::of(request.text, request.configuration.rawSourceMode,
                                           request.configuration.services.wikiLinks);
            request.option.setWrapMode(form.wrap);
        } else {
            form.text = request.text;
            form.links = request.links;
            form.wrap = request.option.wrapMode();
            form.fenceCount = fenceMarkerCount(form.text);
        }
        request.text.clear();
        if (shared->cancelled) {
            return;
        }
        const QString& display = form.text;
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDocumentMargin(request.documentMargin);
        document->setDefaultFont(request.font);
        document->setDefaultTextOption(request.option);
        if (request.joinLines) {
            SoftParagraphBreaks::setText(*document,
                                         JoinedLines::joined(display, *TokenBuilder::sharedMarkdownTokens(display)));
        } else {
            SoftParagraphBreaks::setText(*document, display);
        }
        if (shared->cancelled) {
            return;
        }
        const bool styled = request.styled && !isTooLargeToStyle(display);
        RestylePlan plan;
        if (styled) {
            MarkdownStyler::Request& styling = request.styling;
            styling.text = display;
            styling.ranges = {{0, int(display.size())}};
            styling.configuration = &request.configuration;
            styling.wikiLinkId = [&links = form.links](TextRange range) -> std::optional<QString> {
                const auto it = links.constFind({range.location, range.length});
                return it == links.constEnd() ? std::nullopt : it->id;
            };
            styling.tokens = TokenBuilder::sharedMarkdownTokens(display);
            if (styling.caret >= 0) {
                styling.activeTokenIndices =
                    TokenQueries::activeTokenIndices(styling.caret, 0, *styling.tokens, display, false);
            }
            plan = MarkdownStyler::plan(styling);
        } else {
            plan.dirtyRanges = {{0, int(display.size())}};
            // The main thread parses the same text next: from the cache then.
            (void)TokenBuilder::sharedMarkdownTokens(display);
        }
        // No layout is made here: the text edit that takes the document lays
        // it out again whole anyway, and a layout keeps this thread's fonts.
        MarkdownRunApplier(document.get()).apply(plan, request.body, request.theme, request.appearance);
        if (shared->cancelled) {
            return;
        }
        // Without a page size the layout made when the text edit takes the
        // document lays nothing out; the edit's own width then lays it out once.
        document->setPageSize(QSizeF(0, 0));
        document->moveToThread(home);
        shared->form = std::move(form);
        shared->styled = styled;
        shared->document = document.release();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, self] {
                if (shared->cancelled || self->m_current != shared) {
                    return;
                }
                self->m_current.reset();
                self->m_running = false;
                emit self->prepared(std::exchange(shared->document, nullptr), shared->form, shared->styled);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velm
