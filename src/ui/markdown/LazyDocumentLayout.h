#pragma once

#include <QAbstractTextDocumentLayout>
#include <QHash>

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

    qreal pageWidth() const;
    qreal scaling() const;
    std::int32_t gapAbove(const QTextBlockFormat& format, const QTextBlockFormat* previous, bool first) const;
    std::int32_t estimateAdvance(const QTextBlock& block) const;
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
    mutable QSizeF m_lastSize;
    mutable bool m_sizeSignalQueued = false;
    mutable bool m_drawing = false;
    mutable bool m_positionsStale = false;
};

} // namespace velm
