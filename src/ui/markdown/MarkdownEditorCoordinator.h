#pragma once

#include "ui/markdown/DocumentLayoutPacer.h"
#include "ui/markdown/MarkdownDocumentPreparer.h"
#include "ui/markdown/MarkdownEditDelegate.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/ParkedDocument.h"
#include "ui/markdown/ParsedMarkdown.h"
#include "ui/markdown/ReplaceTextCommand.h"

#include "velmomarkdown/EmbeddedImageCache.h"
#include "velmomarkdown/InlineSelection.h"
#include "velmomarkdown/MarkdownEditorConfiguration.h"
#include "velmomarkdown/MarkdownStyler.h"
#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/WikiLinkService.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextCursor;
class QTextDocument;
class QUndoStack;

namespace velm {

class MarkdownTextEdit;
class MentionCompletionController;
// The signals carry the text edit: their generated code needs the whole type.
Q_MOC_INCLUDE("ui/markdown/MarkdownTextEdit.h")

/// The editor's controller over its text widget. Every user edit passes the
/// edit gate (the typing rules may take it over), lands in the current
/// document's own undo history (the document's undo is off; formats never
/// enter it) and is followed by the text pass, which writes the stored form
/// back and restyles only the paragraphs the edit and the caret touched.
/// Caret moves run the selection pass, which restyles only when the revealed
/// markers change. Per document id it keeps an undo history, the scroll
/// offset and the text it had when left. Main thread only.
class MarkdownEditorCoordinator : public QObject, public MarkdownEditDelegate {
    Q_OBJECT
public:
    /// Qt breaks a line without break opportunities in time that grows with
    /// the square of its length: a document holding a longer run of
    /// characters without a space wraps anywhere.
    static constexpr int kLongestWordWrappedRun = 1000;

    /// The undo key of an editor without a document id.
    static inline const QString kDefaultDocumentKey = QStringLiteral("__default__");

    explicit MarkdownEditorCoordinator(MarkdownTextEdit& edit, QObject* parent = nullptr);
    ~MarkdownEditorCoordinator() override;

    /// The text edit showing the current document (another one after a
    /// document switch when parked documents keep their text edits).
    MarkdownTextEdit& textEdit() const { return *m_edit; }

    const velmomarkdown::MarkdownEditorConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(const velmomarkdown::MarkdownEditorConfiguration& configuration);
    void setFont(const QString& fontName, double fontSize);
    const QString& fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Per-document memory.
    const std::optional<QString>& documentId() const { return m_documentId; }
    void setDocumentId(const std::optional<QString>& documentId) { m_documentId = documentId; }
    QUndoStack& undoStackForCurrentDocument();
    /// The history of a document, none when it has none yet.
    QUndoStack* undoStack(const QString& documentKey) const;
    /// Drops a document's history when its text changed while it was not shown.
    bool clearUndoIfContentChanged(const QString& documentId, const QString& text);
    /// Forgets the history and text of a document (not the default one).
    void forgetDocument(const QString& documentId);
    /// Forgets the history of a document left; its kept text edit, when it
    /// has one, stays (those are bounded by the kept number).
    void forgetHistory(const QString& documentId);
    QList<QString> rememberedDocuments() const;
    QHash<QString, double> scrollOffsets;
    /// Large notes go on a layout that lays out only what shows (where it
    /// can show them as Qt's does); off, on Qt's, as tests compare them.
    bool lazyLayoutForLargeNotes = true;
    QHash<QString, QString> undoContentSnapshots;
    /// The next edit starts an undo step of its own.
    void breakUndoCoalescing();

    // Styled documents of the documents left, so that returning to one whose
    // text did not change meanwhile costs no restyle.
    /// Keeps the shown document under `documentKey` and shows an empty one.
    void parkDocument(const QString& documentKey);
    /// Shows the parked document of `documentKey` when its stored text is
    /// `stored`; false (and the parked one dropped) otherwise.
    bool resumeDocument(const QString& documentKey, const QString& stored);
    /// Drops every parked document (their styling is out of date).
    void dropParkedDocuments();
    bool hasParkedDocument(const QString& documentKey) const { return m_parked.count(documentKey) > 0; }
    /// With `make` set and `keptLayouts` above 0, the last `keptLayouts`
    /// documents left keep their own text edit, laid out, so showing one
    /// again costs no layout (setting a document on a text edit lays all of
    /// it out again). `make` returns a new hidden text edit set up like the
    /// current one. Without, documents left keep only their styled text.
    void setTextEditFactory(std::function<MarkdownTextEdit*()> make, int keptLayouts);
    int keptLayouts() const { return m_makeTextEdit ? m_keptLayouts : 0; }
    /// Leaves the shown document (parked under `leftKey`, when there is one)
    /// for `documentKey`: its parked document when that was left with the
    /// stored text `stored` (true), else an empty one (false).
    bool switchDocument(const std::optional<QString>& leftKey, const QString& documentKey, const QString& stored);

    // Text.
    /// The stored form last exchanged with the owner.
    const QString& lastSyncedText() const { return m_lastSyncedText; }
    /// Puts `stored` into the view (only when its display form differs from
    /// what is shown) and styles all of it.
    void applyFullFormatting(const QString& stored, bool invalidateLayout);
    /// The owner's text for the document shown already. Text other than what
    /// the editor last exchanged was replaced from outside (a rename, streamed
    /// notes): the document's history, made on the text before, would undo at
    /// positions that no longer hold what it recorded, so it is cleared.
    void applyOwnerText(const QString& stored, bool invalidateLayout);
    /// True while a large note's document is prepared off the GUI thread:
    /// meanwhile the view shows the note's start, read-only, and the stored
    /// text stays the owner's.
    bool isPreparingDocument() const { return m_preparing; }
    /// True while a large note's document is built off the GUI thread, or
    /// built and held until the text edit shows.
    bool holdsPreparedDocument() const { return m_preparer->isRunning() || m_heldDocument; }
    /// True until every paragraph of the shown note is styled (a large note
    /// is styled in slices once shown).
    bool isStylingInSlices() const { return m_sliceFrom >= 0; }
    /// True while a large note is laid out in steps; meanwhile its height
    /// is that of the part laid out, so nothing shows or scrolls beyond it.
    bool isLayingOut() const { return m_pacer->isRunning(); }
    double laidOutTextHeight() const { return m_pacer->laidOutHeight(); }
    /// The shown text, line feeds for paragraph breaks.
    const QString& displayText() const { return m_shadowText; }
    velmomarkdown::TextRange selectionRange() const { return selection(); }
    /// Restyles `ranges`, and the tables and pictures drawn for another width than the view's.
    void restyle(const std::vector<velmomarkdown::TextRange>& ranges);
    /// Restyles the tables and pictures when the view's width is not the one they were drawn for.
    void restyleForWidth();
    void reparseAndRestyle(const std::vector<velmomarkdown::TextRange>& ranges);
    const ParsedMarkdown& parsedDocument(const QString& text);
    const QSet<int>& activeTokenIndices() const { return m_active; }
    bool imageEmbedActive() const { return m_imageEmbedActive; }

    /// A user edit: the gate, then the edit as one undo step, then the passes.
    /// False when the gate refused it or a rule handled it otherwise.
    bool userEdit(velmomarkdown::TextRange range, const QString& replacement);
    /// An edit of the editor's own (a command, a replacement): no typing
    /// rules, one named undo step, coalescing broken around it.
    bool programmaticEdit(velmomarkdown::TextRange range, const QString& replacement,
                          velmomarkdown::TextRange selectionAfter, const QString& actionName);
    void applyInlineReplacement(const velmomarkdown::InlineReplacementRequest& request);
    /// A chosen mention over its query, as typing.
    void insertMention(velmomarkdown::TextRange query, const QString& mention);
    MentionCompletionController& mentions() const { return *m_mentions; }
    const std::optional<QUuid>& lastAppliedInlineReplacementId() const { return m_lastAppliedReplacement; }

    void undo();
    void redo();

    /// Keys for the owner's open inline preview; true when the owner took the key.
    std::function<bool(velmomarkdown::InlinePreviewKey key)> inlinePreviewKey;
    /// A pasted picture as PNG to the owner: the Markdown to insert, none to go on.
    std::function<std::optional<QString>(const QByteArray& png)> pasteImage;

    // Counters for tests and the benchmark.
    int restyleCount() const { return m_restyleCount; }
    int fullFormattingCount() const { return m_fullFormattingCount; }
    int lastRestyledBlocks() const { return m_lastRestyledBlocks; }
    int textWriteCount() const { return m_textWriteCount; }

    // MarkdownEditDelegate
    bool keyPress(QKeyEvent* event) override;
    bool inputMethod(QInputMethodEvent* event) override;
    void insertMimeData(const QMimeData* source) override;
    bool canInsertMimeData(const QMimeData* source) const override;
    bool moveMimeData(const QMimeData* source, velmomarkdown::TextRange from, int to) override;
    LinkClick linkClicked(int index, velmomarkdown::TextRange linkRange, const QString& link,
                          std::optional<double> fraction) override;
    void toggleTask(int lineStart) override;

signals:
    /// Another text edit shows the current document from now on; the owner
    /// hides the previous one (it holds a parked document or goes). Comes
    /// before `documentReplaced`.
    void textEditChanged(velm::MarkdownTextEdit* previous, velm::MarkdownTextEdit* current);
    /// The text edit shows another QTextDocument.
    void documentReplaced();
    /// The stored form after a user edit, wiki-link ids kept; once per edit.
    void storedTextChanged(const QString& stored);
    void wikiLinkActiveChanged(bool active);
    void inlineSelectionChanged(const std::optional<velmomarkdown::InlineSelectionState>& state);
    void caretRectChanged(const QRectF& rect);
    /// Spelling help goes off while the caret is in code, a formula or a link.
    void spellingSuppressedChanged(bool suppressed);
    /// A clicked wiki link's node id.
    void linkActivated(const QString& nodeId);
    /// The prepared document of a large note is shown and editable.
    void documentPrepared();
    /// More of a large note is laid out (its height grew), or all of it.
    void textLaidOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Target;
    friend class Target;
    // The parts of the editor's work, each over the state kept here.
    friend class MarkdownDocumentSwitcher;
    friend class MarkdownEditorKeys;
    friend class MarkdownLargeNoteLoader;
    friend class MarkdownPasteHandler;
    friend class MarkdownRestyler;
    friend class MarkdownSelectionPass;
    friend class MarkdownUndoSteps;

    void stopSlicing()
    {
        m_sliceFrom = -1;
        m_sliceUntil = -1;
    }
    static int fenceCount(const QString& text);

    /// The text as the document holds it (a copy, for checks).
    QString documentText() const;
    /// Switches the editor to wrapping anywhere when `replacement` at `range`
    /// makes a run longer than `kLongestWordWrappedRun`.
    void wrapAnywhereForLongRuns(velmomarkdown::TextRange range, QStringView replacement);
    /// Splits the joined lines at the selection's ends into blocks of their own.
    void splitLinesAtSelection();
    void writeText(velmomarkdown::TextRange range, const QString& replacement,
                   std::optional<velmomarkdown::TextRange> selection);
    void onContentsChange(int position, int removed, int added);
    bool gate(velmomarkdown::TextRange range, const QString& replacement);
    void textPass();
    void endEditBlockQuietly(QTextCursor& block);
    /// Ends the edit block of a user edit, then shows the caret where it went.
    void endUserEditBlock(QTextCursor& block, bool quietly);
    void installDocument(QTextDocument* document);
    void adoptTextEdit(MarkdownTextEdit* edit);
    void applyEditable();
    void selectionPass();
    void syncStoredText();
    std::optional<bool> m_spellingSuppressed;
    std::optional<QString> wikiLinkId(velmomarkdown::TextRange displayRange) const;
    std::optional<QString> nodeLinkIdAt(int position) const;
    velmomarkdown::TextRange selection() const;
    void setSelection(velmomarkdown::TextRange range);

    MarkdownTextEdit* m_edit = nullptr;
    QMetaObject::Connection m_cursorConnection;
    std::function<MarkdownTextEdit*()> m_makeTextEdit;
    int m_keptLayouts = 0;
    velmomarkdown::MarkdownEditorConfiguration m_configuration;
    QString m_fontName;
    double m_fontSize = 13;
    velmomarkdown::BodyStyle m_body;
    bool m_editable = true;
    MarkdownRunApplier m_applier;
    velmomarkdown::EmbeddedImageCache m_imageCache;

    std::optional<QString> m_documentId;
    std::map<QString, std::unique_ptr<QUndoStack>> m_undoStacks;
    bool m_breakCoalescing = false;

    QString m_lastSyncedText;
    velmomarkdown::WikiLinkService::LinkMap m_links;

    ParsedMarkdownCache m_parsed;

    QSet<int> m_active;
    QSet<int> m_previousActive;
    std::optional<QSet<int>> m_pendingPreEditActive;
    std::optional<velmomarkdown::TextRange> m_pendingEditedRange;
    std::optional<int> m_previousCaret;
    int m_previousFenceCount = 0;
    /// The view's width the tables and pictures were last drawn for.
    int m_styledWidth = -1;
    bool m_needsRestyleAfterDrag = false;

    // Guards: the coordinator's own writes (text and formats) are not user edits.
    bool m_writing = false;
    bool m_programmatic = false;
    /// Within a user edit's edit block: the caret is revealed once it ends.
    bool m_inUserEditBlock = false;
    bool m_revealCaretAfterEdit = false;
    bool m_inUndoRedo = false;
    // A move is two edits and one change of the stored text.
    bool m_holdStoredText = false;
    bool m_storedTextHeld = false;
    // Edits of one gated user edit, pushed as one step once the rules ran.
    std::vector<std::unique_ptr<ReplaceTextCommand>>* m_collecting = nullptr;
    velmomarkdown::TextRange m_selectionBeforeEdit;
    QString m_shadowText; // the shown text as the coordinator last saw it

    MentionCompletionController* m_mentions = nullptr;
    quint64 m_parkCount = 0;
    std::unique_ptr<QTextDocument> m_document;
    std::map<QString, ParkedDocument> m_parked;
    QMetaObject::Connection m_contentsConnection;
    bool m_wikiLinkActive = false;
    bool m_imageEmbedActive = false;
    std::optional<QUuid> m_lastAppliedReplacement;

    MarkdownDocumentPreparer* m_preparer = nullptr;
    DocumentLayoutPacer* m_pacer = nullptr;
    bool m_preparing = false;
    /// The note being prepared, as shown or (`m_preparedTextIsStored`) as stored.
    QString m_preparedText;
    bool m_preparedTextIsStored = false;
    bool m_preparedStyled = false;
    /// A prepared document that came while the text edit was out of sight
    /// in a window on screen: taken once the edit is shown.
    std::unique_ptr<QTextDocument> m_heldDocument;
    MarkdownDisplayForm m_heldForm;
    bool m_heldStyled = false;
    /// The next block of the held document's first screen to lay out, or -1.
    int m_aheadBlock = -1;
    bool m_aheadQueued = false;
    /// The note came while the text edit was out of sight in a window on
    /// screen: it is prepared once the edit is shown.
    bool m_preparationWaits = false;
    /// Where the next styling slice starts; -1 when none is due.
    int m_sliceFrom = -1;
    /// Where slicing ends; -1 for the end of the text. Kept past any text an
    /// edit inserts before it: the text's length when it was last moved.
    int m_sliceUntil = -1;
    int m_sliceTextLength = 0;
    bool m_sliceQueued = false;

    int m_restyleCount = 0;
    int m_fullFormattingCount = 0;
    int m_lastRestyledBlocks = 0;
    int m_textWriteCount = 0;
};

} // namespace velm
