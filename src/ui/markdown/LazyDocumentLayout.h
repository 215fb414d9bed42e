#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QHash>
#include <QTextOption>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextBlockFormat;
class QTextLayout;

namespace velm {

/// A document layout that lays out only the blocks that are drawn, hit or
/// asked for, and estimates the heights of the others from their formats.
/// Qt's own layout lays out every block to know the document's height and
/// keeps every block's lines, some hundreds of bytes a line, which a long
/// note cannot afford. Blocks are placed as Qt's layout places them (its
/// margins, indents, alignment, direction and line heights), so a document
/// looks the same under either. Blocks are drawn from layouts of this
/// layout's own, which it deletes again when they are far from what was
/// last drawn: a block's own QTextLayout, once made, lives as long as the
/// block, so only blocks that the caret, a hit test or a caller asks about
/// get one, and those far from the view let go of their lines. Top-level
/// blocks only: no tables or frames. Main thread only.
class LazyDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit LazyDocumentLayout(QTextDocument* document);
    ~LazyDocumentLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    /// Lays the block out first, so its lines can be read right after.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    /// The block whose place (with the space above its lines) holds the
    /// document's `y`, found without laying blocks out.
    QTextBlock blockAtY(qreal y) const;
    /// Whether `document` looks the same under this layout as under Qt's:
    /// no tables or frames, no backgrounds or rules, no paragraphs
    /// that do not wrap (they widen Qt's document), and wrapped lines.
    static bool suits(const QTextDocument& document);
    /// The lazy layout of `document`, if it has one.
    static LazyDocumentLayout* of(const QTextDocument* document);

    /// While an editor paints around the text (and lays out what it shows),
    /// a new size is told once the paint is over: the editor answers it by
    /// resizing itself.
    void setPainting(bool painting) { m_painting = painting; }

    /// Lays `block` out ahead of the paint that is to show it, keeping what
    /// that paint draws from; returns the bottom of its lines.
    qreal layOutAhead(const QTextBlock& block);

    /// Blocks whose lines are held now, in their own layouts or for drawing.
    int heldBlockCount() const { return int(m_held.size() + m_drawn.size()); }
    /// Whether lines of `block` are held, in its own layout or for drawing.
    bool holdsLinesOf(const QTextBlock& block) const;
    /// Blocks whose height is measured rather than estimated.
    int measuredBlockCount() const;

    /// How many blocks beyond those last drawn keep their lines.
    static constexpr int kHeldMargin = 256;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    enum State : std::uint8_t { Estimated, Measured, Held };

    // Geometry in Qt's text units (1/64 of a pixel), so that sums of many
    // heights place blocks exactly where Qt's layout does.
    struct Metrics {
        std::int32_t gap = 0;     // the space above the block's lines
        std::int32_t advance = 0; // its lines' total height
    };

    struct FontEstimate {
        qreal lineHeight = 0;
        qreal averageCharWidth = 0;
    };

    // What estimating a block needs of its formats.
    struct FormatEstimate {
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        std::int32_t step = 0; // one line's height
        qreal available = 0;   // the lines' width; 0 where they do not wrap
        qreal averageCharWidth = 0;
        std::int32_t joinGap = 0; // the gap above a joined line
    };

    // What every block's place depends on besides its own text and formats.
    struct Page {
        QSizeF size;
        QFont font;
        qreal margin = 0;
        qreal indentWidth = 0;
        QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
        QTextOption::Flags flags;
        QList<QTextOption::Tab> tabs;
        qreal tabStop = 0;
        const QPaintDevice* device = nullptr;
        qreal scaling = 1;
        bool operator==(const Page&) const = default;
    };
    Page pageNow() const;

    qreal pageWidth() const;
    qreal scaling() const;
    FormatEstimate estimateFor(const QTextBlock& block) const;
    /// formatAt reads the character format when its index is new: reading
    /// one is a copy, and a note holds few formats over many fragments.
    template <typename FormatAt>
    const FontEstimate& fontEstimate(int charFormatIndex, FormatAt formatAt) const;
    std::int32_t gapAbove(const FormatEstimate& format, qreal previousBottomMargin, bool first) const;
    std::int32_t estimateAdvance(const QTextBlock& block, const FormatEstimate& format) const;
    /// Lays `block` out into `layout` and returns its lines' total height.
    std::int32_t layBlock(const QTextBlock& block, QTextLayout* layout) const;
    std::unique_ptr<QTextLayout> makeDrawingLayout(const QTextBlock& block) const;
    /// A layout of this layout's own for drawing `block`, laid out.
    QTextLayout* drawingLayout(const QTextBlock& block) const;
    QPointF placeOf(int number) const;
    /// Makes `block`'s lines present and its height measured.
    void ensureLaidOut(const QTextBlock& block) const;
    void setAdvance(int number, std::int32_t advance) const;
    void hold(int number) const;
    /// Moves the held blocks' layouts to where their blocks now are.
    void placeHeld() const;
    void releaseFar(int first, int last) const;
    void noteSizeChange() const;

    qint64 prefix(int count) const; // sum of the first `count` blocks' slots
    int blockAt(qint64 y) const;    // the block whose slot holds y
    void rebuildTree(int from) const;
    qint64 contentHeight() const;

    mutable std::vector<Metrics> m_metrics;
    mutable std::vector<State> m_state;
    mutable std::vector<qint64> m_tree;                                    // Fenwick tree over gap + advance
    mutable std::vector<int> m_held;                                       // block numbers whose own layouts hold lines
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_drawn; // by block number
    mutable QHash<int, FontEstimate> m_fonts;                              // by character format index
    mutable QHash<quint64, FormatEstimate> m_estimates;                    // by block and character format index
    Page m_page;
    mutable QSizeF m_lastSize;
    mutable bool m_sizeSignalQueued = false;
    mutable bool m_drawing = false;
    bool m_painting = false;
    mutable bool m_positionsStale = false;
    bool m_joined = false; // the document holds joined lines
};

} // namespace velm
