#include "ui/markdown/MarkdownLargeNoteLoader.h"

#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownDisplayForm.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownRestyler.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "util/FreedMemory.h"

#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/Utf16Text.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velm {

using namespace velmomarkdown;

namespace {

// What a note being prepared shows meanwhile: its first lines.
constexpr qsizetype kPreviewUnits = 4096;
// A styling slice: about this many units, as many as fit this time.
constexpr int kSliceUnits = 4096;
constexpr qint64 kSliceMilliseconds = 8;

QString previewOf(const QString& display)
{
    if (display.size() <= kPreviewUnits) {
        return display;
    }
    qsizetype end = display.lastIndexOf(u'\n', kPreviewUnits);
    if (end <= 0) {
        end = kPreviewUnits;
        if (display.at(end - 1).isHighSurrogate()) {
            --end;
        }
    }
    return display.left(end);
}

void useLazyLayout(QTextDocument& document, int width)
{
    // At the page the text edit gives it, so that it is estimated once.
    document.setPageSize(QSizeF(width, -1));
    document.setDocumentLayout(new LazyDocumentLayout(&document));
}

} // namespace

void MarkdownLargeNoteLoader::layOutLazilyFor(QStringView replacement)
{
    QTextDocument* document = m_c.m_edit->document();
    // Qt's layout lays the whole paste out when the edit ends: a second for
    // megabytes.
    if (!m_c.lazyLayoutForLargeNotes || !MarkdownDocumentPreparer::worthPreparing(replacement) ||
        LazyDocumentLayout::of(document) || !LazyDocumentLayout::suits(*document)) {
        return;
    }
    // Qt's layout goes, with any steps still pacing it.
    m_c.m_pacer->stop();
    useLazyLayout(*document, m_c.m_edit->viewport()->width());
    // The caret's width lives in the document's layout.
    m_c.m_edit->setCursorWidth(0);
}

void MarkdownLargeNoteLoader::prepare(const QString& display)
{
    m_c.m_preparedText = display;
    m_c.m_preparedTextIsStored = false;
    showStart(previewOf(display));
    startPreparing();
}

void MarkdownLargeNoteLoader::prepareStored(const QString& stored)
{
    m_c.m_preparedText = stored;
    m_c.m_preparedTextIsStored = true;
    const MarkdownDisplayForm start = MarkdownDisplayForm::of(previewOf(stored), m_c.m_configuration.rawSourceMode,
                                                              m_c.m_configuration.services.wikiLinks);
    // The mode of the start alone (the whole note's comes with its
    // document), set before the start goes in, so it is laid out once; but
    // after, when a large text is shown still: that would be laid out again.
    const bool largeShown = m_c.m_edit->document()->characterCount() > MarkdownDocumentPreparer::kLeastPreparedUnits;
    if (!largeShown) {
        m_c.m_edit->setWordWrapMode(start.wrap);
    }
    showStart(start.text);
    if (largeShown) {
        m_c.m_edit->setWordWrapMode(start.wrap);
    }
    m_c.m_links = start.links;
    startPreparing();
}

void MarkdownLargeNoteLoader::showStart(const QString& start)
{
    m_c.stopSlicing();
    m_c.m_pacer->stop();
    m_c.m_preparing = true;
    m_c.applyEditable();
    m_c.m_writing = true;
    // The length first: the text of a document of megabytes is not read
    // back to learn that it is not the preview.
    const QTextDocument& shown = *m_c.m_edit->document();
    if (shown.characterCount() - 1 != start.size() || m_c.documentText() != start) {
        SoftParagraphBreaks::setText(*m_c.m_edit->document(), start);
        ++m_c.m_textWriteCount;
    }
    m_c.m_edit->document()->setDefaultFont(m_c.m_body.font);
    RestylePlan plain;
    plain.dirtyRanges = {{0, int(start.size())}};
    m_c.m_applier.apply(plain, {m_c.m_body.font, m_c.m_body.paragraph, m_c.m_configuration.theme.bodyText},
                        m_c.m_configuration.theme, m_c.m_edit->appearance());
    m_c.m_shadowText = start;
    // Replacing the text leaves the caret after it; at the start it reveals
    // nothing that is not laid out yet.
    m_c.setSelection({0, 0});
    m_c.m_writing = false;
    m_c.m_active.clear();
    m_c.m_previousActive.clear();
    m_c.m_parsed.clear();
}

void MarkdownLargeNoteLoader::startPreparing()
{
    dropHeld();
    m_c.m_preparer->cancel();
    m_c.m_preparationWaits = outOfSight();
    if (m_c.m_preparationWaits) {
        return;
    }
    MarkdownDocumentPreparer::Request request;
    request.text = m_c.m_preparedText;
    request.stored = m_c.m_preparedTextIsStored;
    if (!request.stored) {
        request.links = m_c.m_links;
    }
    request.font = m_c.m_body.font;
    const QTextDocument* shown = m_c.m_edit->document();
    request.documentMargin = shown->documentMargin();
    request.option = shown->defaultTextOption();
    request.pageWidth = m_c.m_edit->viewport()->width();
    const MarkdownEditorServices& services = m_c.m_configuration.services;
    // The services live on this thread: a note whose styling may call them
    // is styled here, in slices, once shown.
    // The do-nothing defaults keep no state and may be asked from anywhere.
    const MarkdownEditorServices& none = MarkdownEditorServices::defaultServices();
    const bool callsServices = services.wikiLinks != none.wikiLinks || services.images != none.images ||
                               services.syntaxHighlighter != none.syntaxHighlighter || services.latex != none.latex;
    const bool raw = m_c.m_configuration.rawSourceMode;
    request.styled = !raw && !callsServices;
    // Until the document comes: the shown form is about as long as the stored one.
    m_c.m_preparedStyled = request.styled && !isTooLargeToStyle(m_c.m_preparedText);
    request.configuration = m_c.m_configuration;
    // The worker holds no service of the owner's: its last reference could
    // go there, and the service with it.
    request.configuration.services = none;
    request.body = {m_c.m_body.font, m_c.m_body.paragraph, m_c.m_configuration.theme.bodyText, !raw};
    request.theme = m_c.m_configuration.theme;
    request.appearance = m_c.m_edit->appearance();
    request.joinLines = m_c.lazyLayoutForLargeNotes;
    MarkdownStyler::Request& styling = request.styling;
    styling.body = m_c.m_body;
    styling.caret = m_c.m_editable ? 0 : -1;
    const double margin = request.documentMargin;
    styling.layout = MarkdownStyler::LayoutMetrics{request.pageWidth - 2 * margin, 0, request.pageWidth, margin};
    styling.appearance = request.appearance;
    styling.devicePixelRatio = m_c.m_edit->devicePixelRatioF();
    m_c.m_preparer->start(std::move(request));
}

void MarkdownLargeNoteLoader::cancel()
{
    // Only where the shown text is replaced next: the view holds the start
    // of the note alone.
    m_c.m_preparer->cancel();
    dropHeld();
    m_c.m_preparationWaits = false;
    m_c.m_preparing = false;
    m_c.m_preparedText.clear();
    m_c.applyEditable();
}

void MarkdownLargeNoteLoader::install(QTextDocument* document, const MarkdownDisplayForm& form, bool styled)
{
    std::unique_ptr<QTextDocument> prepared(document);
    if (!m_c.m_preparing || m_c.m_edit->document() != m_c.m_document.get()) {
        return;
    }
    // Another pane's editor of the same note, say: taking a document of
    // megabytes holds the GUI thread for tens of milliseconds, and nothing
    // of it shows before the edit does.
    if (outOfSight()) {
        m_c.m_heldDocument = std::move(prepared);
        m_c.m_heldForm = form;
        m_c.m_heldStyled = styled;
        return;
    }
    // The first screen is laid out in steps before the document is taken,
    // while the start shows: a screen of long blocks of hidden markers took
    // the first paint a tenth of a second to lay out at once.
    if (m_c.lazyLayoutForLargeNotes && !LazyDocumentLayout::of(prepared.get()) &&
        LazyDocumentLayout::suits(*prepared)) {
        useLazyLayout(*prepared, m_c.m_edit->viewport()->width());
        m_c.m_heldDocument = std::move(prepared);
        m_c.m_heldForm = form;
        m_c.m_heldStyled = styled;
        m_c.m_aheadBlock = 0;
        queueLayingAhead();
        return;
    }
    const TextRange before = m_c.selection();
    m_c.m_preparing = false;
    m_c.m_preparedText.clear();
    m_c.m_preparedStyled = styled;
    // Laid out once, in the mode the whole note keeps: the start shown meanwhile is small.
    m_c.m_edit->setWordWrapMode(form.wrap);
    std::unique_ptr<QTextDocument> preview = std::move(m_c.m_document);
    m_c.m_document = std::move(prepared);
    // Qt's layout lays out and keeps every block of a note of megabytes;
    // the lazy one only those shown. Set before the text edit takes the
    // document, which would make Qt's.
    const bool lazy = LazyDocumentLayout::of(m_c.m_document.get()) ||
                      (m_c.lazyLayoutForLargeNotes && LazyDocumentLayout::suits(*m_c.m_document));
    if (!lazy) {
        // Only the lazy layout places joined lines as blocks.
        JoinedLines::split(*m_c.m_document, 0, m_c.m_document->characterCount() - 1);
    } else {
        if (!LazyDocumentLayout::of(m_c.m_document.get()))
            useLazyLayout(*m_c.m_document, m_c.m_edit->viewport()->width());
    }
    m_c.installDocument(m_c.m_document.get());
    // Taking the document lays it out from nothing: the rest in steps.
    if (!lazy) {
        m_c.m_pacer->start(m_c.m_document.get());
    }
    preview.reset();
    // What preparing it took aside is freed by now.
    FreedMemory::returnToSystem();
    m_c.m_shadowText = form.text;
    m_c.m_links = form.links;
    m_c.m_parsed.clear();
    m_c.m_styledWidth = m_c.m_preparedStyled ? int(m_c.m_preparer->pageWidth()) : -1;
    m_c.m_writing = true;
    m_c.setSelection(before);
    m_c.splitLinesAtSelection();
    m_c.m_writing = false;
    m_c.applyEditable();
    QTextCharFormat typing;
    typing.setFont(m_c.m_body.font);
    m_c.m_edit->setCurrentCharFormat(typing);
    const TextRange sel = m_c.selection();
    m_c.m_previousFenceCount = form.fenceCount;
    m_c.m_previousCaret = sel.location;
    if (m_c.m_configuration.rawSourceMode) {
        m_c.m_active.clear();
    } else {
        MarkdownRestyler(m_c).computeActive(m_c.m_shadowText, sel);
        if (m_c.m_preparedStyled && sel.location == 0 && sel.length == 0 && !m_c.m_imageEmbedActive) {
            // Styled for this caret already.
        } else if (m_c.m_preparedStyled) {
            // Styled for a caret at the start; the caret's markers show where it is.
            std::vector<TextRange> ranges{utf16::paragraphRange(m_c.m_shadowText, {0, 0}),
                                          utf16::paragraphRange(m_c.m_shadowText, {sel.location, 0})};
            for (const TextRange& r : MarkdownRestyler(m_c).activeChangeRanges(m_c.m_shadowText, m_c.m_active, {})) {
                ranges.push_back(r);
            }
            m_c.restyle(ranges);
        } else if (!isTooLargeToStyle(m_c.m_shadowText)) {
            m_c.m_sliceFrom = 0;
            m_c.m_sliceUntil = -1;
            styleNextSlice();
        }
    }
    m_c.m_previousActive = m_c.m_active;
    m_c.m_edit->scheduleWideTableOverlayUpdate();
    emit m_c.documentPrepared();
}

void MarkdownLargeNoteLoader::shown()
{
    if (!m_c.m_edit->isVisible()) {
        return;
    }
    if (m_c.m_preparationWaits && m_c.m_preparing) {
        startPreparing();
        return;
    }
    if (!m_c.m_heldDocument) {
        return;
    }
    const MarkdownDisplayForm form = std::exchange(m_c.m_heldForm, {});
    install(m_c.m_heldDocument.release(), form, m_c.m_heldStyled);
}

bool MarkdownLargeNoteLoader::outOfSight() const
{
    const QWidget* window = m_c.m_edit->window();
    // Before its window shows, a pane hidden in it (the review window's
    // notes pane behind its summary) is out of sight as well.
    return window->isVisible() ? !m_c.m_edit->isVisible() : !m_c.m_edit->isVisibleTo(window);
}

void MarkdownLargeNoteLoader::dropHeld()
{
    m_c.m_heldDocument.reset();
    m_c.m_heldForm = {};
    m_c.m_aheadBlock = -1;
}

void MarkdownLargeNoteLoader::layOutAhead()
{
    m_c.m_aheadQueued = false;
    QTextDocument* held = m_c.m_heldDocument.get();
    LazyDocumentLayout* lazy = held ? LazyDocumentLayout::of(held) : nullptr;
    if (!lazy || m_c.m_aheadBlock < 0 || !m_c.m_preparing) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const qreal screen = m_c.m_edit->viewport()->height();
    QTextBlock block = held->findBlockByNumber(m_c.m_aheadBlock);
    while (block.isValid() && clock.elapsed() < kSliceMilliseconds) {
        const qreal bottom = lazy->layOutAhead(block);
        block = bottom < screen ? block.next() : QTextBlock();
    }
    if (block.isValid()) {
        m_c.m_aheadBlock = block.blockNumber();
        queueLayingAhead();
        return;
    }
    m_c.m_aheadBlock = -1;
    const MarkdownDisplayForm form = std::exchange(m_c.m_heldForm, {});
    install(m_c.m_heldDocument.release(), form, m_c.m_heldStyled);
}

void MarkdownLargeNoteLoader::queueLayingAhead()
{
    if (m_c.m_aheadQueued) {
        return;
    }
    m_c.m_aheadQueued = true;
    MarkdownEditorCoordinator* editor = &m_c;
    QTimer::singleShot(0, editor, [editor] { MarkdownLargeNoteLoader(*editor).layOutAhead(); });
}

void MarkdownLargeNoteLoader::styleNextSlice()
{
    m_c.m_sliceQueued = false;
    if (m_c.m_sliceFrom < 0 || m_c.m_preparing) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const QString& text = m_c.m_shadowText;
    const int length = int(text.size());
    const int until = m_c.m_sliceUntil >= 0 ? std::min(m_c.m_sliceUntil, length) : length;
    while (m_c.m_sliceFrom < until && clock.elapsed() < kSliceMilliseconds) {
        const TextRange paragraph = utf16::paragraphRange(text, {m_c.m_sliceFrom, 0});
        int from = paragraph.location;
        int to = paragraph.end();
        if (paragraph.length > MarkdownRestyler::kLongestRestyledAtOnce) {
            // A long paragraph goes in pieces: each restyle cuts the runs to its own.
            from = m_c.m_sliceFrom;
            to = MarkdownRestyler::pieceBoundary(text, from + kSliceUnits, paragraph.end());
        } else {
            while (to < length && to - from < kSliceUnits) {
                const TextRange next = utf16::paragraphRange(text, {to, 0});
                if (next.length > MarkdownRestyler::kLongestRestyledAtOnce || next.end() <= to) {
                    break;
                }
                to = next.end();
            }
        }
        const int sliceFrom = m_c.m_sliceFrom;
        m_c.restyle({{from, std::max(to, from + 1) - from}});
        // Unless the restyle left work before this slice to slicing.
        if (m_c.m_sliceFrom == sliceFrom) {
            m_c.m_sliceFrom = std::max(to, from + 1);
        }
    }
    if (m_c.m_sliceFrom >= until) {
        m_c.stopSlicing();
        return;
    }
    queueSlice();
}

void MarkdownLargeNoteLoader::queueSlice()
{
    if (m_c.m_sliceQueued) {
        return;
    }
    m_c.m_sliceQueued = true;
    MarkdownEditorCoordinator* editor = &m_c;
    QTimer::singleShot(0, editor, [editor] {
        if (editor->m_sliceQueued) {
            MarkdownLargeNoteLoader(*editor).styleNextSlice();
        }
    });
}

} // namespace velm
