#include "ui/markdown/MarkdownEditorCoordinator.h"

#include "ui/markdown/MarkdownCommands.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownPasteRules.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/PasteboardImageReader.h"
#include "ui/markdown/ReplaceTextCommand.h"

#include "velmomarkdown/CaretQueries.h"
#include "velmomarkdown/EditTarget.h"
#include "velmomarkdown/ListEditing.h"
#include "velmomarkdown/MarkdownLimits.h"
#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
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
    void replace(TextRange range, const QString& replacement) override { m_c.pushEdit(range, replacement); }
    TextRange selection() const override { return m_c.selection(); }
    void setSelection(TextRange range) override { m_c.setSelection(range); }

private:
    MarkdownEditorCoordinator& m_c;
};

namespace {

constexpr TextRange kNoRange{-1, 0};

// Reads the hidden link ids of a document at ascending positions, as the
// stored form asks for them, in one walk forward over its paragraphs
// instead of a search from the top for each link.
class NodeLinkIdReader {
public:
    explicit NodeLinkIdReader(const QTextDocument& document) : m_document(&document) {}

    std::optional<QString> at(int position)
    {
        if (!m_block.isValid() || position < m_blockStart) {
            m_block = m_document->findBlock(position);
            m_blockStart = m_block.isValid() ? m_block.position() : 0;
        }
        while (m_block.isValid() && position >= m_blockStart + m_block.length()) {
            m_blockStart += m_block.length();
            m_block = m_block.next();
        }
        if (!m_block.isValid()) {
            return std::nullopt;
        }
        int start = m_blockStart;
        for (auto it = m_block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int end = start + fragment.length();
            if (position >= start && position < end) {
                return MarkdownFormat::stringValue(fragment.charFormat(), MarkdownProperty::nodeLinkId);
            }
            start = end;
        }
        return std::nullopt;
    }

private:
    const QTextDocument* m_document;
    QTextBlock m_block;
    int m_blockStart = 0;
};

int fenceCount(const QString& text)
{
    int count = 0;
    for (qsizetype at = text.indexOf(u"```"); at >= 0; at = text.indexOf(u"```", at + 1)) {
        ++count;
    }
    return count;
}

// Qt counts a URL list as text too; a copied file is not its path.
bool hasPlainText(const QMimeData& data)
{
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(u"text/plain"); });
}

QString normalisedLineBreaks(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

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
    m_preparer = new MarkdownDocumentPreparer(this);
    connect(m_preparer, &MarkdownDocumentPreparer::prepared, this, &MarkdownEditorCoordinator::installPrepared);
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

MarkdownEditorCoordinator::KeptTextEdit::KeptTextEdit(MarkdownTextEdit* edit) : m_edit(edit) {}

MarkdownEditorCoordinator::KeptTextEdit::KeptTextEdit(KeptTextEdit&& other) noexcept
    : m_edit(std::exchange(other.m_edit, nullptr))
{
}

MarkdownTextEdit* MarkdownEditorCoordinator::KeptTextEdit::get() const
{
    return m_edit;
}

MarkdownTextEdit* MarkdownEditorCoordinator::KeptTextEdit::take()
{
    return std::exchange(m_edit, nullptr);
}

MarkdownEditorCoordinator::KeptTextEdit&
MarkdownEditorCoordinator::KeptTextEdit::operator=(KeptTextEdit&& other) noexcept
{
    if (this != &other) {
        discard();
        m_edit = std::exchange(other.m_edit, nullptr);
    }
    return *this;
}

void MarkdownEditorCoordinator::KeptTextEdit::discard()
{
    // Later: the edit may be inside a signal of its own.
    if (MarkdownTextEdit* edit = std::exchange(m_edit, nullptr)) {
        edit->setEditDelegate(nullptr);
        edit->deleteLater();
    }
}

MarkdownEditorCoordinator::ParkedDocument MarkdownEditorCoordinator::stashShownDocument()
{
    ParkedDocument parked;
    parked.selection = selection();
    parked.document = std::move(m_document);
    parked.shown = m_shadowText;
    parked.stored = m_lastSyncedText;
    parked.links = m_links;
    parked.active = m_active;
    parked.fenceCount = m_previousFenceCount;
    parked.styledWidth = m_styledWidth;
    parked.parkedAt = ++m_parkCount;
    parked.complete = !m_preparing && m_sliceFrom < 0 && !m_pacer->isRunning();
    cancelPreparation();
    stopSlicing();
    m_pacer->stop();
    if (m_cachedParsed && m_cachedParsedText == m_shadowText) {
        parked.parsedText = m_cachedParsedText;
        parked.parsed = std::move(m_cachedParsed);
        m_cachedParsed.reset();
        m_cachedParsedText.clear();
    }
    return parked;
}

void MarkdownEditorCoordinator::restoreParkedState(ParkedDocument& parked)
{
    m_shadowText = parked.shown;
    m_lastSyncedText = parked.stored;
    m_links = parked.links;
    m_active = parked.active;
    m_previousActive = parked.active;
    m_previousFenceCount = parked.fenceCount;
    m_styledWidth = parked.styledWidth;
    if (parked.parsed) {
        m_cachedParsedText = std::move(parked.parsedText);
        m_cachedParsed = std::move(parked.parsed);
    }
    m_writing = true;
    setSelection(parked.selection);
    m_writing = false;
    m_previousCaret = parked.selection.location;
}

void MarkdownEditorCoordinator::parkDocument(const QString& documentKey)
{
    auto fresh = std::make_unique<QTextDocument>();
    fresh->setDocumentMargin(m_document->documentMargin());
    m_parked[documentKey] = stashShownDocument();
    m_document = std::move(fresh);
    installDocument(m_document.get());
    m_shadowText.clear();
    m_links.clear();
}

bool MarkdownEditorCoordinator::resumeDocument(const QString& documentKey, const QString& stored)
{
    return switchDocument(std::nullopt, documentKey, stored);
}

bool MarkdownEditorCoordinator::switchDocument(const std::optional<QString>& leftKey, const QString& documentKey,
                                               const QString& stored)
{
    const bool keepsEdits = keptLayouts() > 0;
    if (leftKey && !keepsEdits) {
        parkDocument(*leftKey);
    }
    MarkdownTextEdit* const previous = m_edit;
    // The shown document and its edit, when they are not parked, live until
    // the edit has let go of the document.
    std::unique_ptr<QTextDocument> dropped;
    KeptTextEdit droppedEdit;
    if (leftKey && keepsEdits) {
        ParkedDocument parked = stashShownDocument();
        parked.document->setParent(previous);
        parked.document.release();
        parked.edit = KeptTextEdit(previous);
        m_parked[*leftKey] = std::move(parked);
    }
    const bool shownIsParked = leftKey.has_value();

    std::optional<ParkedDocument> resumed;
    if (const auto it = m_parked.find(documentKey); it != m_parked.end()) {
        ParkedDocument parked = std::move(it->second);
        m_parked.erase(it);
        if (parked.stored == stored && parked.complete) {
            resumed = std::move(parked);
        }
    }

    MarkdownTextEdit* next = previous;
    if (resumed && resumed->edit.get()) {
        next = resumed->edit.take();
        QTextDocument* document = next->document();
        document->setParent(nullptr);
        if (!shownIsParked) {
            dropped = std::move(m_document);
            droppedEdit = KeptTextEdit(previous);
        }
        m_document.reset(document);
    } else if (resumed) {
        // A document parked without its edit is laid out again in the shown one.
        if (shownIsParked && keepsEdits) {
            next = m_makeTextEdit();
        } else {
            dropped = std::move(m_document);
        }
        m_document = std::move(resumed->document);
    } else if (shownIsParked && keepsEdits) {
        next = m_makeTextEdit();
        m_document = std::make_unique<QTextDocument>();
        m_document->setDocumentMargin(next->document()->documentMargin());
    }
    if (next != previous) {
        adoptTextEdit(next);
        emit textEditChanged(previous, next);
    }
    if (m_edit->document() != m_document.get() || next != previous) {
        installDocument(m_document.get());
    }
    if (droppedEdit.get() && dropped) {
        // It goes with the edit that still shows it.
        dropped->setParent(droppedEdit.get());
        dropped.release();
    }
    dropped.reset();
    if (resumed) {
        restoreParkedState(*resumed);
    } else if (next != previous) {
        m_shadowText.clear();
        m_links.clear();
    }
    trimKeptLayouts();
    return resumed.has_value();
}

void MarkdownEditorCoordinator::setTextEditFactory(std::function<MarkdownTextEdit*()> make, int keptLayouts)
{
    m_makeTextEdit = std::move(make);
    m_keptLayouts = std::max(0, keptLayouts);
    trimKeptLayouts();
}

void MarkdownEditorCoordinator::trimKeptLayouts()
{
    const int keep = keptLayouts();
    for (;;) {
        int count = 0;
        auto oldest = m_parked.end();
        for (auto it = m_parked.begin(); it != m_parked.end(); ++it) {
            if (it->second.edit.get()) {
                ++count;
                if (oldest == m_parked.end() || it->second.parkedAt < oldest->second.parkedAt) {
                    oldest = it;
                }
            }
        }
        if (count <= keep) {
            return;
        }
        m_parked.erase(oldest);
    }
}

void MarkdownEditorCoordinator::dropParkedDocuments()
{
    m_parked.clear();
}

void MarkdownEditorCoordinator::setConfiguration(const MarkdownEditorConfiguration& configuration)
{
    m_configuration = configuration;
    m_body = MarkdownStyler::baseFontAndParagraphStyle(m_fontName, m_fontSize, m_configuration);
    if (m_preparing) {
        startPreparation();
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

ReplaceTextCommand::LinkIds MarkdownEditorCoordinator::linkIdsIn(TextRange range) const
{
    ReplaceTextCommand::LinkIds ids;
    for (QTextBlock block = m_edit->document()->findBlock(range.location);
         block.isValid() && block.position() < range.end(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), range.location);
            const int end = std::min(fragment.position() + fragment.length(), range.end());
            if (end <= start) {
                continue;
            }
            if (const auto id = MarkdownFormat::stringValue(fragment.charFormat(), MarkdownProperty::nodeLinkId)) {
                ids.push_back({{start - range.location, end - start}, *id});
            }
        }
    }
    return ids;
}

ReplaceTextCommand::LinkIds MarkdownEditorCoordinator::onUndoRedoApply(TextRange range, const QString& replacement,
                                                                       TextRange selection,
                                                                       const ReplaceTextCommand::LinkIds& ids)
{
    if (range.location < 0 || range.end() > m_shadowText.size()) {
        return {};
    }
    ReplaceTextCommand::LinkIds replaced = linkIdsIn(range);
    m_pendingPreEditActive.reset();
    m_pendingEditedRange = TextRange{range.location, int(replacement.size())};
    QTextCursor block(m_edit->document());
    block.beginEditBlock();
    writeText(range, replacement, selection);
    // Text brought back keeps the hidden ids of its links.
    m_writing = true;
    for (const ReplaceTextCommand::LinkId& id : ids) {
        QTextCursor mark(m_edit->document());
        mark.setPosition(range.location + id.range.location);
        mark.setPosition(range.location + id.range.end(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        MarkdownFormat::set(format, MarkdownProperty::nodeLinkId, id.id);
        mark.mergeCharFormat(format);
    }
    m_writing = false;
    textPass();
    endEditBlockQuietly(block);
    selectionPass();
    return replaced;
}

void MarkdownEditorCoordinator::endEditBlockQuietly(QTextCursor& block)
{
    // Ending the block lays out and moves the cursor; that is no user's caret move.
    m_writing = true;
    block.endEditBlock();
    m_writing = false;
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
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

QString MarkdownEditorCoordinator::documentText() const
{
    QString raw = m_edit->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void MarkdownEditorCoordinator::writeText(TextRange range, const QString& replacement,
                                          std::optional<TextRange> selection)
{
    m_writing = true;
    wrapAnywhereForLongRuns(range, replacement);
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    // New text starts plain: the styling of the character before never
    // carries into it, nor a link's id.
    QTextCharFormat plain;
    plain.setFont(m_body.font);
    if (replacement.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        cursor.insertText(replacement, plain);
    }
    m_shadowText.replace(range.location, range.length, replacement);
    ++m_textWriteCount;
    if (selection) {
        setSelection(*selection);
    }
    m_writing = false;
}

void MarkdownEditorCoordinator::wrapAnywhereForLongRuns(TextRange range, QStringView replacement)
{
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
    const int inside = utf16::longestUnbrokenRun(replacement);
    const bool joined = inside == replacement.size();
    const int longest = joined ? before + inside + after : std::max(inside, std::max(before, after) + inside);
    if (longest > kLongestWordWrappedRun) {
        m_edit->setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

void MarkdownEditorCoordinator::pushEdit(TextRange range, const QString& replacement)
{
    const int length = int(m_shadowText.size());
    range.location = std::clamp(range.location, 0, length);
    range.length = std::clamp(range.length, 0, length - range.location);
    const TextRange before = selection();
    const QString removed = m_shadowText.mid(range.location, range.length);
    const ReplaceTextCommand::LinkIds removedIds = linkIdsIn(range);
    const TextRange after{range.location + int(replacement.size()), 0};
    writeText(range, replacement, after);
    const TextRange edited{range.location, int(replacement.size())};
    if (m_pendingEditedRange && m_pendingEditedRange->location >= 0) {
        const int start = std::min(m_pendingEditedRange->location, edited.location);
        const int end = std::max(std::min(m_pendingEditedRange->end(), int(m_shadowText.size())), edited.end());
        m_pendingEditedRange = TextRange{start, end - start};
    } else {
        m_pendingEditedRange = edited;
    }
    auto command = std::make_unique<ReplaceTextCommand>(
        range.location, removed, replacement, m_collecting && !m_collecting->empty() ? before : m_selectionBeforeEdit,
        after, [this](TextRange r, const QString& s, TextRange sel, const ReplaceTextCommand::LinkIds& ids) {
            return onUndoRedoApply(r, s, sel, ids);
        });
    command->markApplied();
    command->setRemovedIds(removedIds);
    if (m_collecting) {
        m_collecting->push_back(std::move(command));
    } else {
        undoStackForCurrentDocument().push(command.release());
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
    std::vector<std::unique_ptr<ReplaceTextCommand>> edits;
    m_collecting = &edits;
    const bool perform = gate(range, replacement);
    if (perform && range.location >= 0 && range.end() <= m_shadowText.size()) {
        pushEdit(range, replacement);
    }
    m_collecting = nullptr;
    if (edits.empty()) {
        block.endEditBlock();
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
    endEditBlockQuietly(block);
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
    pushEdit(range, normalisedLineBreaks(replacement));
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
        this,
        [this] {
            const QString now = documentText();
            if (now == m_shadowText) {
                return;
            }
            const utf16::CommonEnds ends = utf16::commonEnds(m_shadowText, now);
            const int position = ends.prefix;
            const QString removedText = m_shadowText.mid(position, m_shadowText.size() - ends.prefix - ends.suffix);
            const QString insertedText = now.mid(position, now.size() - ends.prefix - ends.suffix);
            auto* command = new ReplaceTextCommand(
                position, removedText, insertedText, m_selectionBeforeEdit, selection(),
                [this](TextRange r, const QString& s, TextRange sel, const ReplaceTextCommand::LinkIds& ids) {
                    return onUndoRedoApply(r, s, sel, ids);
                });
            command->markApplied();
            m_shadowText = now;
            m_pendingEditedRange = TextRange{position, int(insertedText.size())};
            undoStackForCurrentDocument().push(command);
            textPass();
            selectionPass();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- parsing

const ParsedMarkdown& MarkdownEditorCoordinator::parsedDocument(const QString& text)
{
    if (m_cachedParsed && m_cachedParsedText == text) {
        return *m_cachedParsed;
    }
    ParsedMarkdown parsed;
    parsed.tokens = TokenBuilder::sharedMarkdownTokens(text);
    for (const MarkdownToken& token : *parsed.tokens) {
        switch (token.kind) {
        case MarkdownTokenKind::codeBlock:
        case MarkdownTokenKind::inlineCode: parsed.codeTokens.push_back(token); break;
        case MarkdownTokenKind::inlineLatex: parsed.inlineLatexTokens.push_back(token); break;
        case MarkdownTokenKind::blockLatex: parsed.blockLatexTokens.push_back(token); break;
        case MarkdownTokenKind::wikiLink: parsed.wikiLinkTokens.push_back(token); break;
        case MarkdownTokenKind::imageEmbed: parsed.imageEmbedTokens.push_back(token); break;
        default: break;
        }
    }
    m_cachedParsedText = text;
    m_cachedParsed = std::move(parsed);
    return *m_cachedParsed;
}

void MarkdownEditorCoordinator::computeActive(const QString& text, TextRange sel)
{
    const ParsedMarkdown& parsed = parsedDocument(text);
    const MarkdownTokens& tokens = *parsed.tokens;
    m_active = TokenQueries::activeTokenIndices(sel.location, sel.length, tokens, text, !m_editable);
    // Image embeds show their source by paragraph: the caret anywhere in a
    // paragraph that holds only the embed reveals it.
    const int caret = sel.location;
    std::optional<int> activeEmbed;
    for (int i = 0; i < int(tokens.size()); ++i) {
        const MarkdownToken& token = tokens[size_t(i)];
        if (token.kind != MarkdownTokenKind::imageEmbed) {
            continue;
        }
        m_active.remove(i);
        if (activeEmbed) {
            continue;
        }
        bool inside = caret >= token.range.location && caret <= token.range.end() - 1;
        if (!inside) {
            if (const auto paragraph = TokenQueries::soleParagraphRange(token.range, text)) {
                const int end = paragraph->end();
                inside = paragraph->location <= caret && caret < end;
                if (!inside && caret == end && end == text.size()) {
                    inside = !(end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r'));
                }
            }
        }
        if (inside && m_editable) {
            activeEmbed = i;
        }
    }
    if (activeEmbed) {
        m_active.insert(*activeEmbed);
    }
    m_imageEmbedActive = activeEmbed.has_value();
}

std::vector<TextRange> MarkdownEditorCoordinator::paragraphRanges(const QString& text, TextRange range) const
{
    const int length = int(text.size());
    if (length == 0 || range.location < 0) {
        return {};
    }
    const int start = range.location >= length ? std::max(length - 1, 0) : range.location;
    const int stop = std::min(length, range.location + range.length);
    std::vector<TextRange> ranges;
    if (start < stop) {
        int at = start;
        while (at < stop) {
            const TextRange paragraph = utf16::paragraphRange(text, {at, 0});
            ranges.push_back(paragraph);
            if (paragraph.end() <= at) {
                break;
            }
            at = paragraph.end();
        }
    } else {
        ranges.push_back(utf16::paragraphRange(text, {start, 0}));
    }
    return ranges;
}

std::vector<TextRange> MarkdownEditorCoordinator::activeChangeRanges(const QString& text, const QSet<int>& now,
                                                                     const QSet<int>& before) const
{
    std::vector<TextRange> ranges;
    const MarkdownTokens& tokens = *m_cachedParsed->tokens;
    for (const QSet<int>* set : {&now, &before}) {
        for (const int index : *set) {
            if (set == &before && now.contains(index)) {
                continue;
            }
            if (index < 0 || index >= int(tokens.size())) {
                continue;
            }
            const MarkdownToken& token = tokens[size_t(index)];
            ranges.push_back(utf16::paragraphRange(text, token.range));
            if (token.kind == MarkdownTokenKind::codeBlock || token.kind == MarkdownTokenKind::blockLatex) {
                for (const TextRange& marker : token.markerRanges) {
                    ranges.push_back(utf16::paragraphRange(text, marker));
                }
            }
        }
    }
    return ranges;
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
        if (!m_preparing && resize->oldSize().width() != resize->size().width() &&
            MarkdownDocumentPreparer::worthPreparing(m_shadowText)) {
            m_pacer->start(m_edit->document());
        }
        restyleForWidth();
    }
    return QObject::eventFilter(watched, event);
}

void MarkdownEditorCoordinator::restyleForWidth()
{
    if (m_preparing || m_configuration.rawSourceMode || m_styledWidth == m_edit->viewport()->width()) {
        return;
    }
    if (widthDependentRanges(m_shadowText, parsedDocument(m_shadowText)).empty()) {
        m_styledWidth = m_edit->viewport()->width();
        return;
    }
    restyle({});
}

std::vector<TextRange> MarkdownEditorCoordinator::widthDependentRanges(const QString& text,
                                                                       const ParsedMarkdown& parsed) const
{
    // Tables and embedded pictures are drawn to fit the width.
    std::vector<TextRange> ranges;
    for (const MarkdownToken& token : *parsed.tokens) {
        if (token.kind == MarkdownTokenKind::table) {
            ranges.push_back(utf16::paragraphRange(text, token.range));
        }
    }
    for (const MarkdownToken& token : parsed.imageEmbedTokens) {
        ranges.push_back(utf16::paragraphRange(text, token.range));
    }
    return ranges;
}

void MarkdownEditorCoordinator::restyle(const std::vector<TextRange>& rangesIn)
{
    if (m_configuration.rawSourceMode || m_preparing) {
        return;
    }
    const QString& text = m_shadowText;
    const ParsedMarkdown& parsed = parsedDocument(text);
    std::vector<TextRange> ranges = rangesIn;
    const int width = m_edit->viewport()->width();
    if (width != m_styledWidth) {
        // What was drawn for another width is drawn again.
        m_styledWidth = width;
        const std::vector<TextRange> more = widthDependentRanges(text, parsed);
        ranges.insert(ranges.end(), more.begin(), more.end());
    }
    MarkdownStyler::Request request;
    request.text = text;
    request.ranges = ranges;
    request.body = m_body;
    request.caret = m_editable ? selection().location : -1;
    request.activeTokenIndices = m_active;
    QPointer<MarkdownEditorCoordinator> self(this);
    request.wikiLinkId = [self](TextRange range) -> std::optional<QString> {
        return self ? self->wikiLinkId(range) : std::nullopt;
    };
    request.tokens = parsed.tokens;
    request.configuration = &m_configuration;
    const double margin = m_edit->document()->documentMargin();
    request.layout = MarkdownStyler::LayoutMetrics{width - 2 * margin, 0, double(width), margin};
    request.appearance = m_edit->appearance();
    request.devicePixelRatio = m_edit->devicePixelRatioF();
    request.imageCache = &m_imageCache;
    const RestylePlan plan = MarkdownStyler::plan(request);
    m_writing = true;
    m_applier.apply(plan, {m_body.font, m_body.paragraph, m_configuration.theme.bodyText, true}, m_configuration.theme,
                    m_edit->appearance());
    m_writing = false;
    ++m_restyleCount;
    m_lastRestyledBlocks = m_applier.lastTouchedBlocks();
    m_edit->scheduleWideTableOverlayUpdate();
}

void MarkdownEditorCoordinator::reparseAndRestyle(const std::vector<TextRange>& ranges)
{
    computeActive(m_shadowText, selection());
    restyle(ranges);
}

void MarkdownEditorCoordinator::applyFullFormatting(const QString& stored, bool invalidateLayout)
{
    ++m_fullFormattingCount;
    QString display;
    if (m_configuration.rawSourceMode) {
        display = normalisedLineBreaks(stored);
        m_links.clear();
    } else {
        const std::shared_ptr<const WikiLinkResolver> resolver = m_configuration.services.wikiLinks;
        WikiLinkService::Conversion conversion =
            WikiLinkService::displayText(normalisedLineBreaks(stored), [resolver](const QString& id) {
                return resolver ? resolver->title(id) : std::nullopt;
            });
        display = std::move(conversion.text);
        m_links = std::move(conversion.links);
    }
    // Before the text goes in, so it is laid out once, in the mode it keeps.
    m_edit->setWordWrapMode(utf16::longestUnbrokenRun(display) > kLongestWordWrappedRun
                                ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (MarkdownDocumentPreparer::worthPreparing(display)) {
        m_lastSyncedText = stored;
        prepareDocument(display);
        return;
    }
    // A small text replaces whatever was being prepared, styled or laid out.
    cancelPreparation();
    stopSlicing();
    m_pacer->stop();
    if (documentText() != display) {
        m_writing = true;
        m_edit->document()->setPlainText(display);
        m_shadowText = display;
        ++m_textWriteCount;
        m_writing = false;
    }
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
        computeActive(display, selection());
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
    m_previousFenceCount = fenceCount(display);
    m_previousCaret = selection().location;
}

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

} // namespace

void MarkdownEditorCoordinator::prepareDocument(const QString& display)
{
    stopSlicing();
    m_pacer->stop();
    m_preparing = true;
    m_preparedDisplay = display;
    applyEditable();
    const QString start = previewOf(display);
    m_writing = true;
    if (documentText() != start) {
        m_edit->document()->setPlainText(start);
        ++m_textWriteCount;
    }
    m_edit->document()->setDefaultFont(m_body.font);
    RestylePlan plain;
    plain.dirtyRanges = {{0, int(start.size())}};
    m_applier.apply(plain, {m_body.font, m_body.paragraph, m_configuration.theme.bodyText}, m_configuration.theme,
                    m_edit->appearance());
    m_shadowText = start;
    // Replacing the text leaves the caret after it; at the start it reveals
    // nothing that is not laid out yet.
    setSelection({0, 0});
    m_writing = false;
    m_active.clear();
    m_previousActive.clear();
    m_cachedParsed.reset();
    m_cachedParsedText.clear();
    startPreparation();
}

void MarkdownEditorCoordinator::startPreparation()
{
    MarkdownDocumentPreparer::Request request;
    request.display = m_preparedDisplay;
    request.font = m_body.font;
    const QTextDocument* shown = m_edit->document();
    request.documentMargin = shown->documentMargin();
    request.option = shown->defaultTextOption();
    request.pageWidth = m_edit->viewport()->width();
    const MarkdownEditorServices& services = m_configuration.services;
    // The services live on this thread: a note whose styling may call them
    // is styled here, in slices, once shown.
    // The do-nothing defaults keep no state and may be asked from anywhere.
    const MarkdownEditorServices& none = MarkdownEditorServices::defaultServices();
    const bool callsServices = services.wikiLinks != none.wikiLinks || services.images != none.images ||
                               services.syntaxHighlighter != none.syntaxHighlighter || services.latex != none.latex;
    const bool raw = m_configuration.rawSourceMode;
    request.styled = !raw && !callsServices && !isTooLargeToStyle(m_preparedDisplay);
    m_preparedStyled = request.styled;
    request.configuration = m_configuration;
    // The worker holds no service of the owner's: its last reference could
    // go there, and the service with it.
    request.configuration.services = none;
    request.body = {m_body.font, m_body.paragraph, m_configuration.theme.bodyText, !raw};
    request.theme = m_configuration.theme;
    request.appearance = m_edit->appearance();
    MarkdownStyler::Request& styling = request.styling;
    styling.body = m_body;
    styling.caret = m_editable ? 0 : -1;
    styling.wikiLinkId = [links = m_links](TextRange range) -> std::optional<QString> {
        const auto it = links.constFind({range.location, range.length});
        return it == links.constEnd() ? std::nullopt : it->id;
    };
    const double margin = request.documentMargin;
    styling.layout = MarkdownStyler::LayoutMetrics{request.pageWidth - 2 * margin, 0, request.pageWidth, margin};
    styling.appearance = request.appearance;
    styling.devicePixelRatio = m_edit->devicePixelRatioF();
    m_preparer->start(std::move(request));
}

void MarkdownEditorCoordinator::cancelPreparation()
{
    // Only where the shown text is replaced next: the view holds the start
    // of the note alone.
    m_preparer->cancel();
    m_preparing = false;
    m_preparedDisplay.clear();
    applyEditable();
}

void MarkdownEditorCoordinator::installPrepared(QTextDocument* document)
{
    std::unique_ptr<QTextDocument> prepared(document);
    if (!m_preparing || m_edit->document() != m_document.get()) {
        return;
    }
    const TextRange before = selection();
    m_preparing = false;
    std::unique_ptr<QTextDocument> preview = std::move(m_document);
    m_document = std::move(prepared);
    installDocument(m_document.get());
    // Taking the document lays it out from nothing: the rest in steps.
    m_pacer->start(m_document.get());
    preview.reset();
    m_shadowText = std::exchange(m_preparedDisplay, QString());
    m_cachedParsed.reset();
    m_cachedParsedText.clear();
    m_styledWidth = m_preparedStyled ? int(m_preparer->pageWidth()) : -1;
    m_writing = true;
    setSelection(before);
    m_writing = false;
    applyEditable();
    QTextCharFormat typing;
    typing.setFont(m_body.font);
    m_edit->setCurrentCharFormat(typing);
    const TextRange sel = selection();
    m_previousFenceCount = fenceCount(m_shadowText);
    m_previousCaret = sel.location;
    if (m_configuration.rawSourceMode) {
        m_active.clear();
    } else {
        computeActive(m_shadowText, sel);
        if (m_preparedStyled && sel.location == 0 && sel.length == 0 && !m_imageEmbedActive) {
            // Styled for this caret already.
        } else if (m_preparedStyled) {
            // Styled for a caret at the start; the caret's markers show where it is.
            std::vector<TextRange> ranges{utf16::paragraphRange(m_shadowText, {0, 0}),
                                          utf16::paragraphRange(m_shadowText, {sel.location, 0})};
            for (const TextRange& r : activeChangeRanges(m_shadowText, m_active, {})) {
                ranges.push_back(r);
            }
            restyle(ranges);
        } else if (!isTooLargeToStyle(m_shadowText)) {
            m_sliceFrom = 0;
            styleNextSlice();
        }
    }
    m_previousActive = m_active;
    m_edit->scheduleWideTableOverlayUpdate();
    emit documentPrepared();
}

void MarkdownEditorCoordinator::styleNextSlice()
{
    m_sliceQueued = false;
    if (m_sliceFrom < 0 || m_preparing) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int length = int(m_shadowText.size());
    while (m_sliceFrom < length && clock.elapsed() < kSliceMilliseconds) {
        const int from = utf16::paragraphRange(m_shadowText, {m_sliceFrom, 0}).location;
        const int to = utf16::paragraphRange(m_shadowText, {std::min(length - 1, from + kSliceUnits), 0}).end();
        restyle({{from, std::max(to, from + 1) - from}});
        m_sliceFrom = std::max(to, from + 1);
    }
    if (m_sliceFrom >= length) {
        m_sliceFrom = -1;
        return;
    }
    m_sliceQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_sliceQueued) {
            styleNextSlice();
        }
    });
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
        stored = m_shadowText;
    } else {
        WikiLinkService::Conversion conversion = WikiLinkService::storageText(
            m_shadowText, m_links,
            [reader = NodeLinkIdReader(*m_edit->document())](int position) mutable { return reader.at(position); });
        m_links = std::move(conversion.links);
        stored = std::move(conversion.text);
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
    if (m_preparing) {
        m_pendingEditedRange.reset();
        return;
    }
    if (m_sliceFrom >= 0 && m_pendingEditedRange && m_pendingEditedRange->location >= 0) {
        // What moved under the slicer is styled again rather than skipped.
        m_sliceFrom = std::min(m_sliceFrom, m_pendingEditedRange->location);
    }
    if (m_configuration.rawSourceMode) {
        if (m_edit->preeditText().isEmpty()) {
            syncStoredText();
        }
        m_pendingEditedRange.reset();
        return;
    }
    const QString text = m_shadowText;
    const int length = int(text.size());
    const int caret = std::min(selection().location, length);
    if (!m_edit->preeditText().isEmpty()) {
        // What the input method has committed is the user's text already;
        // the composing text is not part of the shadow text.
        syncStoredText();
        return;
    }
    m_previousCaret = caret;
    syncStoredText();

    const TextRange current = utf16::paragraphRange(text, {caret, 0});
    const TextRange previous =
        current.location >= 1 ? utf16::paragraphRange(text, {current.location - 1, 0}) : kNoRange;
    const TextRange next = current.end() < length ? utf16::paragraphRange(text, {current.end(), 0}) : kNoRange;
    const TextRange edited = m_pendingEditedRange.value_or(TextRange{caret, 0});
    m_pendingEditedRange.reset();
    std::vector<TextRange> ranges{previous, current, next};
    for (const TextRange& r : paragraphRanges(text, edited.location < 0 ? TextRange{caret, 0} : edited)) {
        ranges.push_back(r);
    }
    const int fences = fenceCount(text);
    const bool fencesChanged = fences != m_previousFenceCount;
    m_previousFenceCount = fences;

    const ParsedMarkdown& parsed = parsedDocument(text);
    const QSet<int> before = m_pendingPreEditActive.value_or(m_previousActive);
    m_pendingPreEditActive.reset();
    computeActive(text, {caret, 0});
    updateSpellingSuppression(caret);
    if (fencesChanged) {
        ranges = {{0, length}};
    }
    for (const MarkdownTokens* list : {&parsed.inlineLatexTokens, &parsed.blockLatexTokens, &parsed.imageEmbedTokens}) {
        for (const MarkdownToken& token : *list) {
            ranges.push_back(utf16::paragraphRange(text, token.range));
        }
    }
    for (const TextRange& r : activeChangeRanges(text, m_active, before)) {
        ranges.push_back(r);
    }
    restyle(ranges);
    m_previousActive = m_active;
}

void MarkdownEditorCoordinator::selectionPass()
{
    m_mentions->refresh(m_configuration.mention.colorsByName);
    if (m_configuration.rawSourceMode || m_preparing) {
        return;
    }
    const TextRange sel = selection();
    const QString& text = m_shadowText;
    const int length = int(text.size());
    const MarkdownTextEdit::InputKind kind = m_edit->lastInputKind();
    const bool fromKey = kind == MarkdownTextEdit::InputKind::keyDown;
    const bool dragging = kind == MarkdownTextEdit::InputKind::mouseDrag;
    if (!fromKey && sel.location < length) {
        QTextCursor probe(m_edit->document());
        probe.setPosition(std::min(sel.location + 1, length));
        if (probe.charFormat().isAnchor()) {
            if (m_wikiLinkActive) {
                m_wikiLinkActive = false;
                emit wikiLinkActiveChanged(false);
            }
            m_imageEmbedActive = false;
            emit inlineSelectionChanged(std::nullopt);
            return;
        }
    }
    const QSet<int> old = m_active;
    computeActive(text, sel);
    const ParsedMarkdown& parsed = *m_cachedParsed;

    // Leaving a wiki link shows its note's current name.
    if (sel.length == 0 && !dragging && !m_programmatic && m_edit->preeditText().isEmpty()) {
        QList<int> left;
        for (const int index : old) {
            if (!m_active.contains(index)) {
                left.push_back(index);
            }
        }
        std::sort(left.begin(), left.end());
        for (const int index : left) {
            if (index >= int(parsed.tokens->size())) {
                continue;
            }
            const MarkdownToken token = (*parsed.tokens)[size_t(index)];
            if (token.kind != MarkdownTokenKind::wikiLink && token.kind != MarkdownTokenKind::imageEmbed) {
                continue;
            }
            if (refreshLinkName(token, sel.location)) {
                if (m_wikiLinkActive) {
                    m_wikiLinkActive = false;
                    emit wikiLinkActiveChanged(false);
                }
                m_imageEmbedActive = false;
                emit inlineSelectionChanged(std::nullopt);
                return;
            }
        }
    }

    updateSpellingSuppression(sel.location);
    std::vector<TextRange> ranges{utf16::paragraphRange(text, {std::min(sel.location, length), 0})};
    if (ranges.front().length == 0 && sel.location > 0) {
        ranges.push_back(utf16::paragraphRange(text, {sel.location - 1, 0}));
    }
    if (m_previousCaret && *m_previousCaret != sel.location) {
        ranges.push_back(utf16::paragraphRange(text, {std::min(length, *m_previousCaret), 0}));
    }
    for (const MarkdownTokens* list : {&parsed.inlineLatexTokens, &parsed.blockLatexTokens, &parsed.imageEmbedTokens}) {
        for (const MarkdownToken& token : *list) {
            ranges.push_back(utf16::paragraphRange(text, token.range));
        }
    }
    for (const TextRange& r : activeChangeRanges(text, m_active, m_previousActive)) {
        ranges.push_back(r);
    }
    bool featuresChanged = false;
    {
        const auto at = [&](std::optional<int> caret, auto query) {
            return caret ? query(*caret, QStringView(text)) : std::optional<TextRange>();
        };
        featuresChanged =
            at(m_previousCaret, CaretQueries::taskCheckboxRange) != at(sel.location, CaretQueries::taskCheckboxRange) ||
            at(m_previousCaret, CaretQueries::thematicBreakLineRange) !=
                at(sel.location, CaretQueries::thematicBreakLineRange);
    }
    bool editPending = m_pendingEditedRange.has_value();
    if (editPending) {
        m_needsRestyleAfterDrag = false;
    } else if (dragging) {
        m_needsRestyleAfterDrag = true;
    } else if (m_active != old || featuresChanged || m_needsRestyleAfterDrag) {
        m_needsRestyleAfterDrag = false;
        restyle(ranges);
    }
    if (!editPending && !dragging && sel.length == 0 &&
        (kind == MarkdownTextEdit::InputKind::mouseDown || kind == MarkdownTextEdit::InputKind::mouseUp)) {
        for (const int index : m_active) {
            if (m_previousActive.contains(index)) {
                continue;
            }
            const MarkdownToken& token = (*parsed.tokens)[size_t(index)];
            if ((token.kind == MarkdownTokenKind::blockLatex || token.kind == MarkdownTokenKind::inlineLatex ||
                 token.kind == MarkdownTokenKind::imageEmbed) &&
                token.range.length > 0) {
                m_previousActive = m_active;
                m_previousCaret = sel.location;
                // A click on a rendered object selects its source whole.
                setSelection(token.range);
                return;
            }
        }
    }
    updateInlineSelection(sel.location, fromKey);
    m_previousActive = m_active;
    m_previousCaret = sel.location;
}

void MarkdownEditorCoordinator::updateSpellingSuppression(int caret)
{
    const ParsedMarkdown& parsed = parsedDocument(m_shadowText);
    bool suppressed = false;
    for (const MarkdownToken& token : *parsed.tokens) {
        const int start = token.range.location;
        const int end = token.range.end();
        switch (token.kind) {
        case MarkdownTokenKind::codeBlock:
        case MarkdownTokenKind::inlineCode:
        case MarkdownTokenKind::inlineLatex: suppressed = start <= caret && caret <= end; break;
        case MarkdownTokenKind::link:
        case MarkdownTokenKind::wikiLink:
        case MarkdownTokenKind::imageEmbed: suppressed = start <= caret && caret < end; break;
        default: break;
        }
        if (suppressed) {
            break;
        }
    }
    if (m_spellingSuppressed != suppressed) {
        m_spellingSuppressed = suppressed;
        emit spellingSuppressedChanged(suppressed);
    }
}

bool MarkdownEditorCoordinator::refreshLinkName(const MarkdownToken& token, int caret)
{
    const TextRange content = token.contentRange;
    if (m_programmatic || content.location < 0 || content.length < 1 || content.end() > m_shadowText.size() ||
        (content.location <= caret && caret < content.end())) {
        return false;
    }
    const std::optional<QString> attribute = nodeLinkIdAt(content.location);
    if (!attribute || attribute->isEmpty()) {
        return false;
    }
    const QString nodeId = attribute->section(u'|', 0, 0);
    const auto resolver = m_configuration.services.wikiLinks;
    const std::optional<QString> name = resolver ? resolver->title(nodeId) : std::nullopt;
    static const QRegularExpression unsafe(QStringLiteral("[|\\[\\]\\r\\n]"));
    if (!name || name->isEmpty() || name->contains(unsafe) ||
        *name == m_shadowText.mid(content.location, content.length)) {
        return false;
    }
    const int delta = int(name->size()) - content.length;
    // The renamed link keeps its hidden id: the stored form reads it from here.
    m_links.insert({token.range.location, token.range.length + delta}, {*attribute, {}});
    const int moved = caret >= content.end() ? caret + delta : caret;
    return programmaticEdit(content, *name, {std::clamp(moved, 0, int(m_shadowText.size()) + delta), 0},
                            QStringLiteral("Update Link Name"));
}

void MarkdownEditorCoordinator::updateInlineSelection(int caret, bool fromKey)
{
    const ParsedMarkdown& parsed = *m_cachedParsed;
    std::optional<MarkdownToken> found;
    InlineSelectionKind kind = InlineSelectionKind::wikiLink;
    bool embedOutsideCode = false;
    for (const int index : m_active) {
        const MarkdownToken& token = (*parsed.tokens)[size_t(index)];
        if (token.kind == MarkdownTokenKind::imageEmbed &&
            !TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
            found = token;
            kind = InlineSelectionKind::imageEmbed;
            embedOutsideCode = true;
        }
    }
    if (!found) {
        for (const MarkdownToken& token : parsed.wikiLinkTokens) {
            if (token.range.location + 2 <= caret && caret <= token.range.end() - 2) {
                if (!TokenQueries::rangeIsInsideTokens(token.range.location, token.range.length, parsed.codeTokens)) {
                    found = token;
                }
                break;
            }
        }
    }
    std::optional<InlineSelectionState> state;
    if (found && fromKey) {
        TextRange display = found->range;
        if (!found->markerRanges.empty()) {
            const int start = found->markerRanges[0].location;
            display = {start, found->markerRanges[found->markerRanges.size() - 1].end() - start};
        }
        const bool inside =
            kind == InlineSelectionKind::wikiLink || InlineSelection::caretIsInside(kind, display, caret);
        const QRectF rect = m_edit->rangeRect(display.location, display.length);
        if (inside && !rect.isEmpty()) {
            WikiLinkSelection selection;
            selection.displayRange = display;
            if (kind == InlineSelectionKind::imageEmbed) {
                const auto id = wikiLinkId(found->range);
                selection.placeholder = InlineSelection::embedPlaceholder(
                    m_shadowText.mid(found->contentRange.location, found->contentRange.length), id);
            } else {
                selection.placeholder = m_shadowText.mid(display.location, display.length);
                const auto it = m_links.constFind({display.location, display.length});
                if (it != m_links.constEnd()) {
                    selection.storageRange = it->storageRange;
                }
            }
            state = InlineSelectionState{kind, selection};
            emit caretRectChanged(rect);
        }
    }
    const bool wikiActive = state && state->kind == InlineSelectionKind::wikiLink;
    m_imageEmbedActive = embedOutsideCode;
    if (wikiActive != m_wikiLinkActive) {
        m_wikiLinkActive = wikiActive;
        emit wikiLinkActiveChanged(wikiActive);
    }
    emit inlineSelectionChanged(state);
}

// ---------------------------------------------------------------- keys

bool MarkdownEditorCoordinator::outdentLine()
{
    static const QRegularExpression pattern(QStringLiteral("^([\\t ]*)((\\d+)\\.|[-•*+])\\s"));
    const QString& text = m_shadowText;
    const TextRange sel = selection();
    const TextRange line = utf16::lineRangeAt(text, std::min(sel.location, int(text.size())));
    const QString lineText = text.mid(line.location, line.length);
    const QRegularExpressionMatch match = pattern.match(lineText);
    int removed = 0;
    if (!match.hasMatch()) {
        if (!lineText.startsWith(u'\t')) {
            return false;
        }
        removed = 1;
    } else {
        const QString indent = match.captured(1);
        const int level = ListEditing::indentLevel(indent);
        const int least = match.captured(2).startsWith(u"•") ? 2 : 1;
        if (level < least) {
            return true;
        }
        if (indent.startsWith(u'\t')) {
            removed = 1;
        } else {
            removed = indent.startsWith(u"  ") ? 2 : 1;
        }
    }
    const TextRange after{std::max(sel.location - removed, line.location), 0};
    programmaticEdit({line.location, removed}, QString(), after, QStringLiteral("Outdent"));
    return true;
}

bool MarkdownEditorCoordinator::keyPress(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    if (!m_editable) {
        return false;
    }
    const TextRange sel = selection();
    if (event->matches(QKeySequence::Cut)) {
        if (sel.length > 0) {
            m_edit->copy();
            userEdit(sel, QString());
        }
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        m_edit->paste();
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (!m_configuration.rawSourceMode && modifiers == Qt::NoModifier && m_mentions->handleKey(event->key())) {
        return true;
    }
    // While an inline link or embed preview is open, its keys go to the owner first.
    if (!m_configuration.rawSourceMode && (m_wikiLinkActive || m_imageEmbedActive) && inlinePreviewKey) {
        std::optional<InlinePreviewKey> key;
        const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (modifiers == Qt::NoModifier) {
            switch (event->key()) {
            case Qt::Key_Up: key = InlinePreviewKey::moveUp; break;
            case Qt::Key_Down: key = InlinePreviewKey::moveDown; break;
            case Qt::Key_Escape: key = InlinePreviewKey::cancel; break;
            default:
                if (returnKey) {
                    key = InlinePreviewKey::confirm;
                }
            }
        } else if (modifiers == Qt::ControlModifier && returnKey) {
            key = InlinePreviewKey::confirmAndOpen;
        }
        if (key && inlinePreviewKey(*key)) {
            return true;
        }
    }
    if (modifiers == Qt::ControlModifier && !m_configuration.rawSourceMode) {
        if (event->key() == Qt::Key_B) {
            MarkdownCommands::toggleBold(*this);
            return true;
        }
        if (event->key() == Qt::Key_I) {
            MarkdownCommands::toggleItalic(*this);
            return true;
        }
    }
    switch (event->key()) {
    case Qt::Key_Backtab:
        if (!m_configuration.rawSourceMode && outdentLine()) {
            return true;
        }
        return true;
    case Qt::Key_Tab:
        if (control) {
            return false;
        }
        if (modifiers & Qt::ShiftModifier) {
            if (!m_configuration.rawSourceMode) {
                outdentLine();
            }
            return true;
        }
        userEdit(sel, QStringLiteral("\t"));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (control) {
            return false;
        }
        userEdit(sel, QStringLiteral("\n"));
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        TextRange range = sel;
        if (range.length == 0) {
            QTextCursor cursor = m_edit->textCursor();
            const bool back = event->key() == Qt::Key_Backspace;
            const QTextCursor::MoveOperation step =
                back ? (control ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter)
                     : (control ? QTextCursor::NextWord : QTextCursor::NextCharacter);
            cursor.movePosition(step, QTextCursor::KeepAnchor);
            range = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
            if (back && !control && range.length > 1) {
                // Backspace takes one code point, not the whole cluster.
                const int at = sel.location;
                range = {at - (at >= 2 && QChar::isLowSurrogate(m_shadowText[at - 1].unicode()) &&
                                       QChar::isHighSurrogate(m_shadowText[at - 2].unicode())
                                   ? 2
                                   : 1),
                         0};
                range.length = at - range.location;
            }
        }
        if (range.length > 0) {
            userEdit(range, QString());
        }
        return true;
    }
    default: break;
    }
    if (control) {
        return false;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && !(typed.size() == 1 && typed[0].category() == QChar::Other_Control)) {
        userEdit(sel, typed);
        return true;
    }
    return false;
}

bool MarkdownEditorCoordinator::inputMethod(QInputMethodEvent* event)
{
    if (!m_editable) {
        return false;
    }
    const QString commit = event->commitString();
    if (commit.isEmpty() && event->replacementLength() == 0) {
        // Composing: Qt draws the marked text inside the caret's paragraph.
        m_edit->defaultInputMethod(event);
        const TextRange sel = selection();
        restyle(paragraphRanges(m_shadowText, {sel.location, 0}));
        return true;
    }
    TextRange range = selection();
    if (event->replacementLength() > 0) {
        const int at = range.location + event->replacementStart();
        range = {at, event->replacementLength()};
    }
    // Hand Qt the remaining marked text only; the commit is an edit of ours.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    m_edit->defaultInputMethod(&preeditOnly);
    if (!commit.isEmpty() || range.length > 0) {
        userEdit(range, commit);
    }
    return true;
}

void MarkdownEditorCoordinator::insertMimeData(const QMimeData* source)
{
    if (!source || !m_editable) {
        return;
    }
    const TextRange sel = selection();
    // A picture goes to the owner, whose Markdown for it stands on a line of its own.
    if (pasteImage) {
        if (const auto png = PasteboardImageReader::pngData(*source)) {
            const std::optional<QString> markdown = pasteImage(*png);
            if (markdown && !markdown->isEmpty()) {
                const bool before = sel.location > 0 && m_shadowText[sel.location - 1] != u'\n';
                const bool after = sel.end() < m_shadowText.size() && m_shadowText[sel.end()] != u'\n';
                userEdit(sel, (before ? u"\n"_s : QString()) + *markdown + (after ? u"\n"_s : QString()));
                return;
            }
        }
    }
    const std::optional<QString> plain = hasPlainText(*source) ? std::optional<QString>(source->text()) : std::nullopt;
    if (!(plain && MarkdownPasteRules::containsMarkdownTable(*plain)) && source->hasHtml()) {
        if (const auto table = MarkdownPasteRules::markdownTable(source->html())) {
            userEdit(sel, *table);
            return;
        }
    }
    const auto insertText = [&](const QString& text) {
        const QString normalised = ListEditing::normalizedPastedText(text);
        if (normalised.isEmpty()) {
            return false;
        }
        userEdit(sel, ListEditing::continueListForPaste(normalised, m_shadowText, sel.location));
        return true;
    };
    if (plain && insertText(*plain)) {
        return;
    }
    if (const auto file = MarkdownPasteRules::textFileContents(*source)) {
        insertText(*file);
    }
}

bool MarkdownEditorCoordinator::moveMimeData(const QMimeData* source, TextRange from, int to)
{
    const int length = int(m_shadowText.size());
    if (!source || !m_editable || from.location < 0 || from.length <= 0 || from.end() > length || to < 0 ||
        to > length) {
        return false;
    }
    if (to >= from.location && to <= from.end()) {
        return true; // dropped onto itself: nothing moves
    }
    // Cut out, then in as pasted text, under one undo step and one report
    // of the stored text.
    QUndoStack& stack = undoStackForCurrentDocument();
    breakUndoCoalescing();
    m_holdStoredText = true;
    m_storedTextHeld = false;
    stack.beginMacro(QStringLiteral("Move"));
    setSelection(from);
    userEdit(from, QString());
    setSelection({to > from.location ? to - from.length : to, 0});
    insertMimeData(source);
    stack.endMacro();
    breakUndoCoalescing();
    m_holdStoredText = false;
    if (std::exchange(m_storedTextHeld, false)) {
        emit storedTextChanged(m_lastSyncedText);
    }
    return true;
}

bool MarkdownEditorCoordinator::canInsertMimeData(const QMimeData* source) const
{
    return m_editable && source &&
           (hasPlainText(*source) || source->hasHtml() || PasteboardImageReader::hasImage(*source) ||
            MarkdownPasteRules::hasTextFile(*source));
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
    for (const MarkdownToken& t : *parsed.tokens) {
        if ((t.kind == MarkdownTokenKind::link || t.kind == MarkdownTokenKind::wikiLink) && t.range.contains(index)) {
            token = t;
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
