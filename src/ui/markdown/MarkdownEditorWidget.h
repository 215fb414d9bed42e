#pragma once

#include "ui/markdown/ClampedScrollArea.h"
#include "ui/markdown/CodeBlockButton.h"
#include "ui/markdown/MarkdownEditorInputs.h"

#include "velmomarkdown/EmbeddedImageProvider.h"
#include "velmomarkdown/MarkdownEditorBus.h"

#include <QUuid>

#include <memory>

class QLabel;
class QTextDocument;

namespace velm {

class MarkdownEditorCoordinator;
class MarkdownFindController;
class MarkdownSpellMarker;
class ScrollingHeaderController;
class MarkdownTextEdit;
// The signals carry the text edit: their generated code needs the whole type.
Q_MOC_INCLUDE("ui/markdown/MarkdownTextEdit.h")

/// The embeddable Markdown editor: a clamped scroll area holding a container
/// with the optional header above the text. The owner hands its inputs as
/// one struct (`applyInputs`, which does only the work the change needs) and
/// listens to the signals. In fit-content mode the widget's size hint is its
/// whole content. Main thread only.
class MarkdownEditorWidget : public ClampedScrollArea {
    Q_OBJECT
public:
    explicit MarkdownEditorWidget(const MarkdownEditorInputs& inputs, QWidget* parent = nullptr);
    ~MarkdownEditorWidget() override;

    /// The update pass: brings the editor in line with `inputs`.
    void applyInputs(const MarkdownEditorInputs& inputs);
    const MarkdownEditorInputs& inputs() const { return m_inputs; }

    /// The text edit showing the current document.
    MarkdownTextEdit& textEdit() const { return *m_edit; }
    MarkdownEditorCoordinator& coordinator() const { return *m_coordinator; }
    MarkdownFindController& find() const { return *m_find; }
    MarkdownSpellMarker& spelling() const { return *m_spelling; }
    ScrollingHeaderController& headerController() const { return *m_headerController; }
    QWidget* container() const { return m_container; }
    QLabel* placeholderLabel() const { return m_placeholder; }
    /// The header's current height (animated between collapsed and full).
    double headerHeight() const { return m_headerHeight; }
    /// The room below the last line, so the end of a long note scrolls up
    /// towards the middle; none in fit-content mode.
    double bottomOverscroll() const { return m_bottomOverscroll; }

    QSize sizeHint() const override;

    /// Reports the code blocks' places again (after edits, scrolling and updates).
    void refreshCodeBlockSelections();
    /// The user's spelling switches: continuous checking shows or hides the
    /// marks; grammar checking and automatic correction are kept and
    /// reported but do nothing on this desktop.
    void setSpellCheckingPolicy(const velmomarkdown::SpellCheckingPolicy& policy);
    const velmomarkdown::SpellCheckingPolicy& spellCheckingPolicy() const { return m_spellingPolicy; }
    /// The inline picker's anchor in visible-area coordinates, if one is open.
    std::optional<QRectF> inlineCaretRect() const;

signals:
    void storedTextChanged(const QString& stored);
    void wikiLinkActiveChanged(bool active);
    void inlineSelectionChanged(const std::optional<velmomarkdown::InlineSelectionState>& state);
    void caretRectChanged(const QRectF& rect);
    void linkClicked(const QString& target);
    /// Where the fenced code blocks not being edited are, in the coordinates
    /// of the visible area (for copy buttons over them).
    void codeBlockSelectionsChanged(const std::vector<velm::CodeBlockSelection>& blocks);
    /// The user changed the spelling switches.
    void spellCheckingPolicyChanged(const velmomarkdown::SpellCheckingPolicy& policy);
    /// The pending replacement with this id was taken (applied or not).
    void inlineReplacementConsumed(const QUuid& id);
    /// Another text edit shows the document from now on (a document switch
    /// with kept layouts).
    void textEditChanged(velm::MarkdownTextEdit* edit);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    MarkdownTextEdit* createTextEdit();
    /// What the owner's inputs set on a text edit; cheap when unchanged.
    void configureTextEdit(MarkdownTextEdit& edit);
    void followTextEdit(MarkdownTextEdit* previous, MarkdownTextEdit* current);
    void applyKeptLayouts();
    void followCaret();
    QMetaObject::Connection m_caretConnection;
    void applyHeader();
    void updatePlaceholder();
    void placePlaceholder();
    double textHeight() const;
    void revealCaret();
    void registerBusObservers();
    void publishSelectionFormatting();
    void handleRequest(velmomarkdown::BusRequest request, const QVariantMap& userInfo);
    void post(const std::optional<QString>& name, const QVariantMap& userInfo);
    /// Viewport rectangles of the text edit into view, nearest or at the reading position.
    void revealTextRect(const QRectF& rect);
    void scrollToReadingPosition(const QRectF& rect);

    MarkdownEditorInputs m_inputs;
    QWidget* m_container = nullptr;
    MarkdownTextEdit* m_edit = nullptr;
    QLabel* m_placeholder = nullptr;
    std::unique_ptr<MarkdownEditorCoordinator> m_coordinator;
    std::unique_ptr<MarkdownFindController> m_find;
    MarkdownSpellMarker* m_spelling = nullptr;
    ScrollingHeaderController* m_headerController = nullptr;
    std::unique_ptr<velmomarkdown::BusObservers> m_busObservers;
    velmomarkdown::CommandBus* m_bus = nullptr;
    velmomarkdown::MarkdownEditorBus m_busNames;
    QPointer<QWidget> m_header;
    QWidget* m_headerClip = nullptr;
    double m_headerHeight = 0;
    double m_bottomOverscroll = 0;
    velmomarkdown::Fingerprint m_lastImageFingerprint;
    velmomarkdown::Fingerprint m_lastWikiFingerprint;
    bool m_didInitialFormatting = false;
    bool m_wikiLinkActive = false;
    bool m_spellingSuppressed = false;
    velmomarkdown::SpellCheckingPolicy m_spellingPolicy;
    void applySpellingSwitch();
    QMetaObject::Connection m_sizeConnection;
    QMetaObject::Connection m_layoutConnection;
    bool m_layingOut = false;
    /// The text's height when its document was last laid out whole, for as
    /// long as that document is shown: a new layout in steps (after a width
    /// change) starts from nothing and must not take the scroll bar away.
    double m_wholeTextHeight = -1;
    const QTextDocument* m_wholeTextDocument = nullptr;
};

} // namespace velm
