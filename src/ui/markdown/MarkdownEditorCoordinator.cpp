#include "ui/markdown/MarkdownEditorCoordinator.h"

#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownDisplayForm.h"
#include "ui/markdown/MarkdownDocumentSwitcher.h"
#include "ui/markdown/MarkdownEditorKeys.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownLargeNoteLoader.h"
#include "ui/markdown/MarkdownPasteHandler.h"
#include "ui/markdown/MarkdownRestyler.h"
#include "ui/markdown/MarkdownSelectionPass.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MarkdownUndoSteps.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/NodeLinkIdReader.h"
#include "ui/markdown/ParkedDocument.h"
#include "ui/markdown/ReplaceTextCommand.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "ui/markdown/StoredTextMarks.h"
#include "util/FreedMemory.h"

#include "velmomarkdown/EditTarget.h"
#include "velmomarkdown/ListEditing.h"
#include "velmomarkdown/Utf16Text.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace velm {

using namespace velmomarkdown;

/// The typing rules' view of the editor: their replacements become steps of
/// the current edit, their caret moves the editor's caret.
class MarkdownEditorCoordinator::Target final : public EditTarget {
public:
    explicit Target(MarkdownEditorCoordinator& coordinator) : m_c(coordinator) {}
    QString text() const override { return m_c.m_shadowText; }
    bool mayReplace(TextRange range, const QString&) override
    {
        return m_c.m_editable && range.location >= 0 && range.end() <= m_c.m_shadowText.size();
    }
    void replace(TextRange range, const QString& replacement) override
    {
        MarkdownUndoSteps(m_c).push(range, replacement);
    }
    TextRange selection() const override { return m_c.selection(); }
    void setSelection(TextRange range) override { m_c.setSelection(range); }

private:
    MarkdownEditorCoordinator& m_c;
};

int MarkdownEditorCoordinator::fenceCount(const QString& text)
{
    return fenceMarkerCount(text);
}

MarkdownEditorCoordinator::MarkdownEditorCoordinator(MarkdownTextEdit& edit, QObject* parent)
    : QObject(parent), m_configuration(edit.configuration()), m_applier(nullptr)
{
    m_body = MarkdownStyler::baseFontAndParagraphStyle(m_fontName, m_fontSize, m_configuration);
    // The coordinator owns the documents, so that a document left can be kept.
    m_document = std::make_unique<QTextDocument>();
    m_document->setDocumentMargin(edit.document()->documentMargin());
    m_document->setPlainText(edit.document()->toPlainText());
    adoptTextEdit(&edit);
    installDocument(m_document.get());
    m_shadowText = documentText();
    m_mentions = new MentionCompletionController(*this);
    m_pacer = new DocumentLayoutPacer(this);
    connect(m_pacer, &DocumentLayoutPacer::progressed, this, &MarkdownEditorCoordinator::textLaidOut);
    // Building and laying out a long note leaves most of its peak freed but resident.
    connect(m_pacer, &DocumentLayoutPacer::finished, this, [] { FreedMemory::returnToSystem(); });
    m_preparer = new MarkdownDocumentPreparer(this);
    connect(m_preparer, &MarkdownDocumentPreparer::prepared, this,
            [this](QTextDocument* document, const MarkdownDisplayForm& form, bool styled) {
                MarkdownLargeNoteLoader(*this).install(document, form, styled);
            });
}

MarkdownEditorCoordinator::~MarkdownEditorCoordinator()
{
    m_preparer->cancel();
    m_pacer->stop();
    m_edit->setEditDelegate(nullptr);
    disconnect(m_cursorConnection);
    disconnect(m_contentsConnection);
    m_parked.clear();
    // The text edit must not keep a pointer to a document that goes with us.
    m_writing = true;
    m_edit->setDocument(new QTextDocument(m_edit));
}

void MarkdownEditorCoordinator::adoptTextEdit(MarkdownTextEdit* edit)
{
    if (edit == m_edit) {
        return;
    }
    if (m_edit) {
        m_edit->setEditDelegate(nullptr);
        m_edit->viewport()->removeEventFilter(this);
    }
    disconnect(m_cursorConnection);
    m_edit = edit;
    m_edit->setEditDelegate(this);
    m_edit->viewport()->installEventFilter(this);
    m_cursorConnection = connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_writing) {
            splitLinesAtSelection();
            selectionPass();
        }
    });
    applyEditable();
}

void MarkdownEditorCoordinator::installDocument(QTextDocument* document)
{
    m_writing = true;
    disconnect(m_contentsConnection);
    document->setUndoRedoEnabled(false);
    // Setting the font lays the whole document out again even when it is the same.
    if (document->defaultFont() != m_body.font) {
        document->setDefaultFont(m_body.font);
    }
    // So does setting a document, even the one shown.
    if (m_edit->document() != document) {
        m_edit->setDocument(document);
    }
    // The width lives in the document's layout; the editor draws its own caret.
    m_edit->setCursorWidth(0);
    m_applier = MarkdownRunApplier(document);
    m_contentsConnection =
        connect(document, &QTextDocument::contentsChange, this, &MarkdownEditorCoordinator::onContentsChange);
    m_writing = false;
    emit documentReplaced();
}

void MarkdownEditorCoordinator::parkDocument(const QString& documentKey)
{
    MarkdownDocumentSwitcher(*this).park(documentKey);
}

bool MarkdownEditorCoordinator::resumeDocument(const QString& documentKey, const QString& stored)
{
    return switchDocument(std::nullopt, documentKey, stored);
}

bool MarkdownEditorCoordinator::switchDocument(const std::optional<QString>& leftKey, const QString& documentKey,
                                               const QString& stored)
{
    return MarkdownDocumentSwitcher(*this).switchTo(leftKey, documentKey, stored);
}

void MarkdownEditorCoordinator::setTextEditFactory(std::function<MarkdownTextEdit*()> make, int keptLayouts)
{
    m_makeTextEdit = std::move(make);
    m_keptLayouts = std::max(0, keptLayouts);
    MarkdownDocumentSwitcher(*this).trimKeptLayouts();
}

void MarkdownEditorCoordinator::dropParkedDocuments()
{
    m_parked.clear();
}

void MarkdownEditorCoordinator::setConfiguration(const MarkdownEditorConfiguration& configuration)
{
    const BodyStyle before = m_body;
    const bool sameLook =
        configuration.theme == m_configuration.theme && configuration.rawSourceMode == m_configuration.rawSourceMode;
    m_configuration = configuration;
    m_body = MarkdownStyler::baseFontAndParagraphStyle(m_fontName, m_fontSize, m_configuration);
    // A note prepared without styling takes only the body's look: an owner
    // handing the same one on every refresh must not start it over, or a
    // note that takes longer to prepare than the owner to refresh never arrives.
    const bool plainUnchanged =
        !m_preparedStyled && sameLook && m_body.font == before.font && m_body.paragraph == before.paragraph;
    if (m_preparing && !plainUnchanged) {
        MarkdownLargeNoteLoader(*this).startPreparing();
    }
}

void MarkdownEditorCoordinator::setFont(const QString& fontName, double fontSize)
{
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_body = MarkdownStyler::baseFontAndParagraphStyle(m_fontName, m_fontSize, m_configuration);
    m_edit->document()->setDefaultFont(m_body.font);
}

void MarkdownEditorCoordinator::setEditable(bool editable)
{
    m_editable = editable;
    applyEditable();
}

void MarkdownEditorCoordinator::applyEditable()
{
    const bool editable = m_editable && !m_preparing;
    m_edit->setReadOnly(!editable);
    m_edit->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                                   Qt::LinksAccessibleByMouse);
}

// ---------------------------------------------------------------- undo memory

QUndoStack& MarkdownEditorCoordinator::undoStackForCurrentDocument()
{
    const QString key = m_documentId.value_or(kDefaultDocumentKey);
    auto& slot = m_undoStacks[key];
    if (!slot) {
        slot = std::make_unique<QUndoStack>();
    }
    return *slot;
}

QUndoStack* MarkdownEditorCoordinator::undoStack(const QString& documentKey) const
{
    const auto it = m_undoStacks.find(documentKey);
    return it == m_undoStacks.end() ? nullptr : it->second.get();
}

bool MarkdownEditorCoordinator::clearUndoIfContentChanged(const QString& documentId, const QString& text)
{
    const auto it = undoContentSnapshots.constFind(documentId);
    if (it == undoContentSnapshots.constEnd() || *it == text) {
        return false;
    }
    if (QUndoStack* stack = undoStack(documentId)) {
        stack->clear();
    }
    return true;
}

void MarkdownEditorCoordinator::forgetDocument(const QString& documentId)
{
    m_parked.erase(documentId);
    if (documentId == kDefaultDocumentKey) {
        return;
    }
    m_undoStacks.erase(documentId);
    undoContentSnapshots.remove(documentId);
}

void MarkdownEditorCoordinator::forgetHistory(const QString& documentId)
{
    const auto it = m_parked.find(documentId);
    if (it == m_parked.end() || !it->second.edit.get()) {
        forgetDocument(documentId);
        return;
    }
    if (documentId == kDefaultDocumentKey) {
        return;
    }
    m_undoStacks.erase(documentId);
    undoContentSnapshots.remove(documentId);
}

QList<QString> MarkdownEditorCoordinator::rememberedDocuments() const
{
    QSet<QString> keys(undoContentSnapshots.keyBegin(), undoContentSnapshots.keyEnd());
    for (const auto& [key, parked] : m_parked) {
        keys.insert(key);
    }
    for (const auto& [key, stack] : m_undoStacks) {
        keys.insert(key);
    }
    return keys.values();
}

void MarkdownEditorCoordinator::breakUndoCoalescing()
{
    QUndoStack* stack = undoStack(m_documentId.value_or(kDefaultDocumentKey));
    if (stack && stack->index() > 0) {
        // The stack hands out its commands as const; closing one for merging
        // changes no undoable state.
        auto* top = const_cast<QUndoCommand*>(stack->command(stack->index() - 1));
        if (auto* replace = dynamic_cast<ReplaceTextCommand*>(top)) {
            replace->closeForMerging();
        }
    }
}

void MarkdownEditorCoordinator::undo()
{
    if (m_preparing) {
        return;
    }
    QUndoStack& stack = undoStackForCurrentDocument();
    if (!stack.canUndo()) {
        return;
    }
    m_inUndoRedo = true;
    stack.undo();
    m_inUndoRedo = false;
}

void MarkdownEditorCoordinator::redo()
{
    if (m_preparing) {
        return;
    }
    QUndoStack& stack = undoStackForCurrentDocument();
    if (!stack.canRedo()) {
        return;
    }
    m_inUndoRedo = true;
    stack.redo();
    m_inUndoRedo = false;
}

void MarkdownEditorCoordinator::endEditBlockQuietly(QTextCursor& block)
{
    // Ending the block lays out and moves the cursor; that is no user's caret move.
    m_writing = true;
    block.endEditBlock();
    m_writing = false;
}

void MarkdownEditorCoordinator::endUserEditBlock(QTextCursor& block, bool quietly)
{
    m_inUserEditBlock = false;
    if (quietly) {
        endEditBlockQuietly(block);
    } else {
        block.endEditBlock();
    }
    if (std::exchange(m_revealCaretAfterEdit, false)) {
        m_edit->ensureCursorVisible();
    }
}

// ---------------------------------------------------------------- edits

TextRange MarkdownEditorCoordinator::selection() const
{
    const QTextCursor cursor = m_edit->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void MarkdownEditorCoordinator::setSelection(TextRange range)
{
    const int length = int(m_shadowText.size());
    const int start = std::clamp(range.location, 0, length);
    const int end = std::clamp(range.end(), start, length);
    if (m_inUserEditBlock) {
        const QTextCursor current = m_edit->textCursor();
        if (current.anchor() == start && current.position() == end) {
            // Already there (the edit moved it along). Scrolling to it now
            // would lay its paragraph out once more before the edit ends.
            m_revealCaretAfterEdit = true;
            return;
        }
    }
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

QString MarkdownEditorCoordinator::documentText() const
{
    return SoftParagraphBreaks::text(*m_edit->document());
}

void MarkdownEditorCoordinator::splitLinesAtSelection()
{
    QTextDocument* document = m_edit->document();
    if (!JoinedLines::holdsJoined(*document)) {
        return;
    }
    const QTextCursor cursor = m_edit->textCursor();
    const bool writing = std::exchange(m_writing, true);
    JoinedLines::splitAround(*document, cursor.anchor(), cursor.position());
    m_writing = writing;
}

void MarkdownEditorCoordinator::writeText(TextRange range, const QString& replacement,
                                          std::optional<TextRange> selection)
{
    m_writing = true;
    // An edit reads and writes the paragraphs at its ends as lines; those
    // between go with it.
    JoinedLines::splitAround(*m_edit->document(), range.location, range.end());
    wrapAnywhereForLongRuns(range, replacement);
    MarkdownLargeNoteLoader(*this).layOutLazilyFor(replacement);
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    // New text starts plain: the styling of the character before never
    // carries into it, nor a link's id.
    QTextCharFormat plain;
    plain.setFont(m_body.font);
    SoftParagraphBreaks::Edit breaks =
        SoftParagraphBreaks::beforeEdit(*m_edit->document(), range.location, range.length, replacement);
    if (replacement.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        // A long paragraph pasted goes in as blocks: Qt would lay it out whole on every key.
        cursor.insertText(SoftParagraphBreaks::shownReplacement(breaks, replacement), plain);
    }
    SoftParagraphBreaks::afterEdit(*m_edit->document(), breaks);
    // The parse of the text before learns the edit's range, so the next
    // parse rebuilds around it without comparing the texts.
    const bool parseFollows = m_parsed.follows(m_shadowText);
    utf16::replaceWithLittleSpare(m_shadowText, range, replacement);
    if (parseFollows) {
        m_parsed.noteEdit(m_shadowText, {range.location, range.length, int(replacement.size())});
    }
    ++m_textWriteCount;
    if (selection) {
        setSelection(*selection);
    }
    m_writing = false;
}

void MarkdownEditorCoordinator::wrapAnywhereForLongRuns(TextRange range, QStringView replacement)
{
    if (m_edit->wordWrapMode() == QTextOption::WrapAnywhere) {
        return;
    }
    // The run the replacement lands in: its neighbours up to the next space.
    const auto breaks = [](QChar c) { return c.isSpace(); };
    int start = range.location;
    while (start > 0 && !breaks(m_shadowText.at(start - 1))) {
        --start;
    }
    int end = range.end();
    while (end < m_shadowText.size() && !breaks(m_shadowText.at(end))) {
        ++end;
    }
    const int before = range.location - start;
    const int after = end - range.end();
    // A replacement with a break in every sixteen units (megabytes of
    // pasted prose) has no run near the limit, even with its neighbours:
    // its runs are not counted.
    if (replacement.size() >= 16 &&
        std::max(before, after) + utf16::kLongestRunBetweenBreaks <= kLongestWordWrappedRun &&
        utf16::breaksInEverySixteenUnits(replacement)) {
        return;
    }
    const int inside = utf16::longestUnbrokenRun(replacement);
    const bool joined = inside == replacement.size();
    const int longest = joined ? before + inside + after : std::max(inside, std::max(before, after) + inside);
    if (longest > kLongestWordWrappedRun) {
        m_edit->setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

bool MarkdownEditorCoordinator::gate(TextRange range, const QString& replacement)
{
    if (m_programmatic || m_configuration.rawSourceMode) {
        return true;
    }
    m_pendingEditedRange = TextRange{range.location, int(replacement.size())};
    if (range.location < 0 || range.end() > m_shadowText.size()) {
        m_pendingPreEditActive.reset();
        return false;
    }
    const QString text = m_shadowText;
    const ParsedMarkdown& parsed = parsedDocument(text);
    const TextRange sel = selection();
    m_pendingPreEditActive =
        TokenQueries::activeTokenIndices(sel.location, sel.length, *parsed.tokens, text, !m_editable);
    Target target(*this);
    const MarkdownTokens blockLatex = parsed.blockLatexTokens;
    const MarkdownTokens embeds = parsed.imageEmbedTokens;
    if (ListEditing::insertAroundBlockToken(target, range, replacement, blockLatex) ||
        ListEditing::insertAroundBlockToken(target, range, replacement, embeds)) {
        return false;
    }
    return ListEditing::handleListEditing(target, range, replacement, m_configuration.lists);
}

bool MarkdownEditorCoordinator::userEdit(TextRange range, const QString& replacementIn)
{
    // The note being prepared shows only its start: nothing may edit it.
    if (!m_editable || m_preparing) {
        return false;
    }
    const QString replacement = normalisedLineBreaks(replacementIn);
    m_selectionBeforeEdit = selection();
    // The edit and its restyle lay out once, when the block ends.
    QTextCursor block(m_edit->document());
    block.beginEditBlock();
    m_inUserEditBlock = true;
    std::vector<std::unique_ptr<ReplaceTextCommand>> edits;
    m_collecting = &edits;
    const bool perform = gate(range, replacement);
    if (perform && range.location >= 0 && range.end() <= m_shadowText.size()) {
        MarkdownUndoSteps(*this).push(range, replacement);
    }
    m_collecting = nullptr;
    if (edits.empty()) {
        endUserEditBlock(block, false);
        m_pendingEditedRange.reset();
        m_pendingPreEditActive.reset();
        selectionPass();
        return false;
    }
    edits.back()->setSelectionAfter(selection());
    QUndoStack& stack = undoStackForCurrentDocument();
    if (m_breakCoalescing) {
        breakUndoCoalescing();
        m_breakCoalescing = false;
    }
    if (edits.size() == 1) {
        stack.push(edits.front().release());
    } else {
        stack.beginMacro(QStringLiteral("Typing"));
        for (auto& edit : edits) {
            stack.push(edit.release());
        }
        stack.endMacro();
    }
    textPass();
    endUserEditBlock(block, true);
    selectionPass();
    return perform;
}

bool MarkdownEditorCoordinator::programmaticEdit(TextRange range, const QString& replacement, TextRange selectionAfter,
                                                 const QString& actionName)
{
    if (m_preparing || range.location < 0 || range.end() > m_shadowText.size()) {
        return false;
    }
    breakUndoCoalescing();
    m_programmatic = true;
    m_selectionBeforeEdit = selection();
    std::vector<std::unique_ptr<ReplaceTextCommand>> edits;
    m_collecting = &edits;
    m_pendingEditedRange.reset();
    MarkdownUndoSteps(*this).push(range, normalisedLineBreaks(replacement));
    m_collecting = nullptr;
    setSelection(selectionAfter);
    edits.back()->setSelectionAfter(selection());
    edits.back()->setText(actionName);
    edits.back()->closeForMerging();
    undoStackForCurrentDocument().push(edits.back().release());
    textPass();
    selectionPass();
    m_programmatic = false;
    return true;
}

void MarkdownEditorCoordinator::applyInlineReplacement(const InlineReplacementRequest& request)
{
    m_lastAppliedReplacement = request.id;
    const TextRange range = request.selection.displayRange;
    if (range.location < 0 || range.end() > m_shadowText.size()) {
        return;
    }
    const auto [display, id] = WikiLinkService::displayFragment(request.storageFragment);
    const TextRange caret{
        std::clamp(range.location + int(display.size()), 0, int(m_shadowText.size() - range.length + display.size())),
        0};
    // The id goes onto the new link's name before the text pass reads the
    // stored form back, so the stored text keeps it.
    if (id && !id->isEmpty()) {
        m_links.insert({range.location, int(display.size())}, {*id, {}});
    }
    programmaticEdit(range, display, caret, request.undoActionName());
}

void MarkdownEditorCoordinator::onContentsChange(int, int removed, int added)
{
    if (m_writing || (removed == added && documentText() == m_shadowText)) {
        return;
    }
    // An edit Qt made on its own (moving a dragged selection): take it into
    // the history and run the passes once Qt has finished with it.
    QMetaObject::invokeMethod(
        this, [this] { MarkdownUndoSteps(*this).takeOutsideEdit(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- parsing

const ParsedMarkdown& MarkdownEditorCoordinator::parsedDocument(const QString& text)
{
    return m_parsed.parse(text);
}

// ---------------------------------------------------------------- styling

std::optional<QString> MarkdownEditorCoordinator::wikiLinkId(TextRange displayRange) const
{
    const auto it = m_links.constFind({displayRange.location, displayRange.length});
    if (it == m_links.constEnd() || !it->id) {
        return std::nullopt;
    }
    return it->id;
}

std::optional<QString> MarkdownEditorCoordinator::nodeLinkIdAt(int position) const
{
    const QTextBlock block = m_edit->document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) {
            return MarkdownFormat::stringValue(fragment.charFormat(), MarkdownProperty::nodeLinkId);
        }
    }
    return std::nullopt;
}

bool MarkdownEditorCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_edit->viewport()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // A new width lays a document out again whole: a large one in steps.
        // The lazy layout lays out only what shows, with no steps to pace.
        if (!m_preparing && resize->oldSize().width() != resize->size().width() &&
            MarkdownDocumentPreparer::worthPreparing(m_shadowText) && !LazyDocumentLayout::of(m_edit->document())) {
            m_pacer->start(m_edit->document());
        }
        restyleForWidth();
    }
    if (event->type() == QEvent::Show && watched == m_edit->viewport() && (m_heldDocument || m_preparationWaits)) {
        // After the showing: the rest of the window is laid out and drawn first.
        QTimer::singleShot(0, this, [this] { MarkdownLargeNoteLoader(*this).shown(); });
    }
    return QObject::eventFilter(watched, event);
}
void MarkdownEditorCoordinator::restyle(const std::vector<TextRange>& ranges)
{
    MarkdownRestyler(*this).restyle(ranges);
}

void MarkdownEditorCoordinator::restyleForWidth()
{
    MarkdownRestyler(*this).restyleForWidth();
}

void MarkdownEditorCoordinator::reparseAndRestyle(const std::vector<TextRange>& ranges)
{
    MarkdownRestyler(*this).reparseAndRestyle(ranges);
}

void MarkdownEditorCoordinator::applyFullFormatting(const QString& stored, bool invalidateLayout)
{
    ++m_fullFormattingCount;
    const std::shared_ptr<const WikiLinkResolver>& titles = m_configuration.services.wikiLinks;
    // A large note is converted on the worker that prepares its document,
    // when its links' titles may be looked up there: reading megabytes for
    // line breaks, links and long runs took tens of milliseconds here.
    const bool titlesAnywhere =
        m_configuration.rawSourceMode || titles == MarkdownEditorServices::defaultServices().wikiLinks;
    if (titlesAnywhere && stored.size() >= MarkdownDocumentPreparer::kLeastPreparedUnits) {
        m_lastSyncedText = stored;
        MarkdownLargeNoteLoader(*this).prepareStored(stored);
        return;
    }
    MarkdownDisplayForm form = MarkdownDisplayForm::of(stored, m_configuration.rawSourceMode, titles);
    const QString display = std::move(form.text);
    m_links = std::move(form.links);
    // Before the text goes in, so it is laid out once, in the mode it keeps;
    // but a large text on its way out would first be laid out again whole in
    // the new mode, on this thread: a small text replacing it takes the mode
    // once it is in.
    const QTextOption::WrapMode wrap = form.wrap;
    const bool wrapOnceIn = m_edit->wordWrapMode() != wrap && !MarkdownDocumentPreparer::worthPreparing(display) &&
                            MarkdownDocumentPreparer::worthPreparing(m_shadowText);
    if (!wrapOnceIn)
        m_edit->setWordWrapMode(wrap);
    if (MarkdownDocumentPreparer::worthPreparing(display)) {
        m_lastSyncedText = stored;
        MarkdownLargeNoteLoader(*this).prepare(display);
        return;
    }
    // A small text replaces whatever was being prepared, styled or laid out.
    MarkdownLargeNoteLoader(*this).cancel();
    stopSlicing();
    m_pacer->stop();
    if (documentText() != display) {
        m_writing = true;
        SoftParagraphBreaks::setText(*m_edit->document(), display);
        m_shadowText = display;
        ++m_textWriteCount;
        m_writing = false;
    }
    if (wrapOnceIn)
        m_edit->setWordWrapMode(wrap);
    m_shadowText = display;
    m_lastSyncedText = stored;
    m_edit->document()->setDefaultFont(m_body.font);
    const int length = int(display.size());
    if (m_configuration.rawSourceMode) {
        m_active.clear();
        RestylePlan plan;
        plan.dirtyRanges = {{0, length}};
        m_writing = true;
        m_applier.apply(plan, {m_body.font, m_body.paragraph, m_configuration.theme.bodyText}, m_configuration.theme,
                        m_edit->appearance());
        m_writing = false;
    } else {
        MarkdownRestyler(*this).computeActive(display, selection());
        restyle({{0, length}});
    }
    QTextCharFormat typing;
    typing.setFont(m_body.font);
    m_edit->setCurrentCharFormat(typing);
    if (invalidateLayout) {
        m_edit->document()->markContentsDirty(0, m_edit->document()->characterCount());
    }
    (void)m_edit->document()->documentLayout()->documentSize();
    m_previousActive = m_active;
    m_previousFenceCount = form.fenceCount;
    m_previousCaret = selection().location;
}

void MarkdownEditorCoordinator::applyOwnerText(const QString& stored, bool invalidateLayout)
{
    if (stored != m_lastSyncedText) {
        if (QUndoStack* stack = undoStack(m_documentId.value_or(kDefaultDocumentKey))) {
            stack->clear();
        }
    }
    applyFullFormatting(stored, invalidateLayout);
}

// ---------------------------------------------------------------- passes

void MarkdownEditorCoordinator::syncStoredText()
{
    // The view holds only the start of a note being prepared: its stored
    // form is the owner's text as it came.
    if (m_preparing) {
        return;
    }
    QString stored;
    if (m_configuration.rawSourceMode) {
        stored = SoftParagraphBreaks::withoutEmptyBreaks(m_shadowText);
    } else if (const StoredTextMarks marks = StoredTextMarks::of(m_shadowText); !marks.link) {
        // Without links the stored form is the shown text: shared, not
        // copied, so a long note is held once and not once more per form.
        m_links.clear();
        stored = m_shadowText;
        if (marks.emptyBreak) {
            stored.remove(SoftParagraphBreaks::kEmptyBreak);
        }
    } else {
        WikiLinkService::Conversion conversion = WikiLinkService::storageText(
            m_shadowText, m_links,
            [reader = NodeLinkIdReader(*m_edit->document())](int position) mutable { return reader.at(position); });
        m_links = std::move(conversion.links);
        stored = SoftParagraphBreaks::withoutEmptyBreaks(std::move(conversion.text));
    }
    if (stored != m_lastSyncedText) {
        m_lastSyncedText = stored;
        if (m_holdStoredText) {
            m_storedTextHeld = true;
        } else {
            emit storedTextChanged(stored);
        }
    }
}

void MarkdownEditorCoordinator::insertMention(TextRange query, const QString& mention)
{
    if (userEdit(query, mention)) {
        setSelection({std::min(int(m_shadowText.size()), query.location + int(mention.size())), 0});
    }
}
void MarkdownEditorCoordinator::textPass()
{
    MarkdownRestyler(*this).textPass();
}

void MarkdownEditorCoordinator::selectionPass()
{
    MarkdownSelectionPass(*this).run();
}

// ---------------------------------------------------------------- keys and data

bool MarkdownEditorCoordinator::keyPress(QKeyEvent* event)
{
    return MarkdownEditorKeys(*this).keyPress(event);
}

bool MarkdownEditorCoordinator::inputMethod(QInputMethodEvent* event)
{
    return MarkdownEditorKeys(*this).inputMethod(event);
}

void MarkdownEditorCoordinator::insertMimeData(const QMimeData* source)
{
    MarkdownPasteHandler(*this).insertMimeData(source);
}

bool MarkdownEditorCoordinator::moveMimeData(const QMimeData* source, TextRange from, int to)
{
    return MarkdownPasteHandler(*this).moveMimeData(source, from, to);
}

bool MarkdownEditorCoordinator::canInsertMimeData(const QMimeData* source) const
{
    return MarkdownPasteHandler::canInsert(*this, source);
}

MarkdownEditDelegate::LinkClick MarkdownEditorCoordinator::linkClicked(int index, TextRange linkRange,
                                                                       const QString& link,
                                                                       std::optional<double> fraction)
{
    const int length = int(m_shadowText.size());
    if (index < 0 || index >= length) {
        return LinkClick::notHandled;
    }
    const ParsedMarkdown& parsed = parsedDocument(m_shadowText);
    std::optional<MarkdownToken> token;
    for (auto it = parsed.tokens->begin(), end = parsed.tokens->end(); it != end; ++it) {
        if ((it.kind() == MarkdownTokenKind::link || it.kind() == MarkdownTokenKind::wikiLink) &&
            it.range().contains(index)) {
            token = *it;
            break;
        }
    }
    if (m_editable) {
        // Clicks on a link's outer edges place the caret beside it, so a
        // link at a line's start or end can still be typed around.
        const int start = linkRange.location;
        const int end = linkRange.end();
        if (end - start >= 3) {
            std::optional<int> caret;
            if (index == start && (!fraction || *fraction <= 0.3)) {
                caret = token ? token->range.location : index;
            } else if (index == end - 1 && (!fraction || *fraction >= 0.7)) {
                caret = token ? token->range.end() : end;
            }
            if (caret) {
                setSelection({*caret, 0});
                return LinkClick::placedCaret;
            }
        }
    }
    std::optional<QString> id = MarkdownFormat::stringValue(m_edit->formatAt(index), MarkdownProperty::nodeLinkId);
    if (!id && token && token->kind == MarkdownTokenKind::wikiLink && !link.isEmpty()) {
        id = link;
    }
    if (!id) {
        return LinkClick::notHandled;
    }
    if (m_wikiLinkActive) {
        m_wikiLinkActive = false;
        emit wikiLinkActiveChanged(false);
    }
    QMetaObject::invokeMethod(
        this, [this, node = *id] { emit linkActivated(node); }, Qt::QueuedConnection);
    return LinkClick::navigated;
}

void MarkdownEditorCoordinator::toggleTask(int lineStart)
{
    static const QRegularExpression box(QStringLiteral("^\\s*(?:[-*+]|\\d+[.)])\\s+\\[([ xX])\\]"));
    if (!m_editable || lineStart < 0 || lineStart > m_shadowText.size()) {
        return;
    }
    const TextRange line = utf16::lineRangeAt(m_shadowText, lineStart);
    const QRegularExpressionMatch match = box.match(m_shadowText.mid(line.location, line.length));
    if (!match.hasMatch()) {
        return;
    }
    const bool checked = match.captured(1) != u" "_s;
    const TextRange mark{line.location + int(match.capturedStart(1)), 1};
    programmaticEdit(mark, checked ? QStringLiteral(" ") : QStringLiteral("x"), selection(),
                     QStringLiteral("Toggle Task"));
}

} // namespace velm