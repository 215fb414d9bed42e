#pragma once

#include "ui/markdown/BlockGlyphKeeper.h"
#include "ui/markdown/TaskCheckboxInteraction.h"

#include "velmomarkdown/MarkdownEditorConfiguration.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <array>

class QMenu;

namespace velm {

class LinkOpener;
class MarkdownEditDelegate;
class WideTableOverlay;

/// A QTextEdit that draws what text formats cannot express around the styled
/// text, for the visible blocks only: code-block bands, pictures and mention
/// chips under the text; task boxes, bullets, rules and quote bars over it.
/// Lines are aligned to the device pixels the painter lands on. Pictures of
/// wide tables are left to their overlays. Main thread only.
class MarkdownTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkdownTextEdit(QWidget* parent = nullptr);

    void setConfiguration(const velmomarkdown::MarkdownEditorConfiguration& configuration);
    const velmomarkdown::MarkdownEditorConfiguration& configuration() const { return m_configuration; }
    void setAppearance(velmomarkdown::Appearance appearance);
    velmomarkdown::Appearance appearance() const { return m_appearance; }
    TaskCheckboxInteraction& checkboxInteraction() { return m_checkboxes; }

    /// The coordinator that sees every edit first; none leaves Qt's handling.
    void setEditDelegate(MarkdownEditDelegate* delegate) { m_delegate = delegate; }
    /// What caused the latest selection change, since Qt has no "current event".
    enum class InputKind { none, keyDown, mouseDown, mouseUp, mouseDrag };
    InputKind lastInputKind() const { return m_lastInput; }
    void setLastInputKind(InputKind kind) { m_lastInput = kind; }
    /// The input method's composing text (the marked text); empty when none.
    const QString& preeditText() const { return m_preedit; }
    /// Takes the composing text as typed, as the input method would at the
    /// end of the composition, and tells the input method it is over.
    void commitPreedit();
    /// Hands key events to QTextEdit's own handling (caret moves, selection).
    void defaultKeyPress(QKeyEvent* event) { QTextEdit::keyPressEvent(event); }
    void defaultInputMethod(QInputMethodEvent* event);
    QColor resolve(const velmomarkdown::ThemeColor& color) const;

    /// Marks drawn over the text that restyles leave alone (find matches,
    /// spelling), one list per layer; later layers draw above earlier ones.
    enum class MarkLayer { spelling, find };
    void setMarks(MarkLayer layer, const QList<QTextEdit::ExtraSelection>& marks);
    const QList<QTextEdit::ExtraSelection>& marks(MarkLayer layer) const { return m_marks[int(layer)]; }

    /// The caret the editor draws (viewport coordinates, 2 points wide):
    /// none with a selection, in a read-only view and inside a block
    /// formula; as tall as the line inside an offset formula.
    QRectF caretRect() const;
    /// Whether the caret is drawn now (focus, blink phase, not hidden).
    bool isCaretDrawn() const;

    /// The character format at a document position (of the character there).
    QTextCharFormat formatAt(int position) const;
    /// Where opened links go; none: the desktop's handler.
    void setLinkOpener(LinkOpener* opener) { m_opener = opener; }
    /// Follows the link at `index` (spanning `linkRange`) as a plain click
    /// in the middle of that character does: the delegate first, else the
    /// link's own handler.
    void followLink(int index, velmomarkdown::TextRange linkRange, const QString& link);
    /// The line start of the task box under a viewport point, if any.
    std::optional<int> taskBoxAt(const QPointF& point) const;
    /// Where the task box whose source starts at document `position` is
    /// drawn, in viewport coordinates; none where no box is laid out.
    std::optional<QRectF> taskBoxRect(int position) const;
    /// Flips the task box on the line starting at `lineStart` as a click on
    /// it does: animated, one undo step through the delegate.
    void toggleTaskBox(int lineStart);
    /// A click in the gap below a paragraph's last line: the caret position
    /// on the nearer of that line and the next paragraph's first line.
    std::optional<int> gapClickPosition(const QPointF& point) const;
    /// One auto-scroll step of a held drag; public for tests that step it.
    void dragAutoScrollTick();
    /// True where the pointer shows an arrow instead of the text cursor (global coordinates).
    std::function<bool(QPoint)> isCursorExcluded;
    /// QTextEdit's standard menu for a viewport point, then `contextMenuHook`.
    QMenu* buildContextMenu(const QPoint& position);
    std::function<void(QMenu* menu)> contextMenuHook;
    /// The pointer in global coordinates; tests replace it.
    std::function<QPoint()> pointerPosition;

    /// Room around the text inside the widget, in points.
    void setTextInsets(double horizontal, double vertical)
    {
        setViewportMargins(int(horizontal), int(vertical), int(horizontal), int(vertical));
    }

    /// The union of the line rectangles that `location`..+`length` touches,
    /// in viewport coordinates; empty when nothing is laid out there.
    QRectF rangeRect(int location, int length) const;
    /// Repaints that rectangle, grown by 8 points.
    void invalidateRange(int location, int length);

    /// The checkmark drawn into filled boxes, cached per point size and scale.
    static QImage checkmarkImage(double pointSize, double scale);

    // Wide tables: one sideways-scrolling overlay per table id over the
    // table's place; on the viewport without a reading width, else across the
    // parent's whole width with the picture starting at the text column.
    /// Coalesced: requests within one turn of the event loop update once;
    /// with no overlays shown it updates at once.
    void scheduleWideTableOverlayUpdate();
    void updateWideTableOverlays();
    void shiftWideTableOverlays(double dy);
    void resizeWideTableOverlays(double columnShift);
    void removeWideTableOverlays();
    QList<WideTableOverlay*> wideTableOverlays() const;
    /// Each table's last sideways offset by id, kept across rebuilds.
    QHash<int, int> tableHorizontalScrollOffsets;

signals:
    /// A held drag near the window's edge asks the enclosing view to scroll by `dy`.
    void autoScrollRequested(double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Run {
        int start = 0; // document position
        int end = 0;
        QTextCharFormat format; // of the run's first character
    };
    std::vector<Run> runsOf(const QTextBlock& block, int property) const;
    /// The runs of each painted property in `block`, from one walk of its fragments.
    using PaintedRuns = std::array<std::vector<Run>, 6>;
    PaintedRuns paintedRunsOf(const QTextBlock& block) const;
    QPointF scrollOffset() const;
    std::vector<QTextBlock> visibleBlocks(const QRectF& clip) const;
    bool selectionIntersects(int start, int end) const;
    std::optional<QRectF> boxRect(const QTextBlock& block, const Run& run, QPointF origin, double scale) const;
    void openLinkExternally(const QString& link);

    // While a paint runs: the runs of its blocks, by block number. A
    // paragraph of links holds thousands of fragments, walked once a paint
    // instead of once for each decoration looked for.
    mutable std::unordered_map<int, PaintedRuns> m_paintedRuns;
    bool m_collectingPaintedRuns = false;

    void paintUnder(QPainter& painter, const QTextBlock& block, double scale);
    void paintOver(QPainter& painter, const QTextBlock& block, double scale);

    velmomarkdown::MarkdownEditorConfiguration m_configuration;
    velmomarkdown::Appearance m_appearance = velmomarkdown::Appearance::light;
    TaskCheckboxInteraction m_checkboxes;
    QHash<int, QPointer<WideTableOverlay>> m_overlays;
    bool m_pendingOverlayUpdate = false;
    MarkdownEditDelegate* m_delegate = nullptr;
    // While set, Qt's own drop handling finds nothing it may insert.
    bool m_refusingDrop = false;
    InputKind m_lastInput = InputKind::none;
    QString m_preedit;
    std::array<QList<QTextEdit::ExtraSelection>, 2> m_marks;
    LinkOpener* m_opener = nullptr;
    // One press until its release.
    bool m_pressOnLink = false;
    // The link under the press: the caret move of the press may restyle it away.
    QString m_pressLink;
    int m_pressLinkIndex = -1;
    std::optional<double> m_pressFraction;
    velmomarkdown::TextRange m_pressLinkRange;
    std::optional<double> glyphFraction(int index, const QPointF& point) const;
    bool m_multiClick = false;
    QPointF m_pressGlobal;
    QTextCursor m_pressSelection;
    QTimer* m_dragTimer = nullptr;
    std::optional<QPoint> m_dragStart;
    // The caret: blinking at the desktop's rate, drawn in paintEvent.
    std::optional<QRectF> ownCaretRect() const;
    void restartCaretBlink();
    QTimer m_caretBlink;
    bool m_caretShown = true;
    QRectF m_lastCaretRect;
    QWidget* overlayHost();
    BlockGlyphKeeper m_glyphs;
};

} // namespace velm
