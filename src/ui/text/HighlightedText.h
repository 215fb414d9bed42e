#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPixmapCache>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// One run of text with its own colour and, optionally, a rounded
/// background behind it.
struct TextPiece {
    QString text;
    std::optional<QColor> textColor;       ///< absent: the text colour of the palette
    std::optional<QColor> backgroundColor; ///< present: a rounded background
    std::optional<qreal> cornerRadius;     ///< absent: 6
    std::optional<QMarginsF> padding;      ///< absent: 4, 2, 4, 2 (left, top, right, bottom)

    bool operator==(const TextPiece&) const = default;
};

/// A paragraph of text pieces that wraps to its width, can be selected and
/// copied, and cannot be edited. The rounded backgrounds are drawn line by
/// line before the text, so a piece wrapped over two lines gets two. Its
/// height for a width comes from a layout of its own. The drawn text, when
/// nothing is selected, is kept as a picture in the shared pixmap cache
/// between paints, so a repaint that changes nothing copies it instead of
/// drawing every glyph again. Main thread only.
class HighlightedText : public WidgetBase {
    Q_OBJECT
public:
    explicit HighlightedText(QWidget* parent = nullptr);
    ~HighlightedText() override;

    /// Same pieces: nothing changes. Same text: the selection is kept.
    void setPieces(const QList<TextPiece>& pieces);
    const QList<TextPiece>& pieces() const { return m_pieces; }
    void setFontSize(qreal size);

    QString text() const { return m_text; }
    QString selectedText() const;
    void setSelection(int start, int end);

    /// The rounded rectangles as painted, in widget coordinates.
    QList<QRectF> backgroundRects() const;

    bool hasHeightForWidth() const override { return true; }
    /// Never below 20; none (−1) for a width of 0 or less.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr qreal kInsetHeight = 4; ///< above and below the text
    static constexpr qreal kLinePadding = 6; ///< at each side of every line

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont textFont() const;
    /// Lays `layout` out for a width; returns the used height.
    qreal layOut(QTextLayout& layout, qreal width) const;
    void relayout();
    void ensureLayout() const;
    /// Lays the shown text out for the current width and places its
    /// backgrounds: both change only with the text, pieces, font or width.
    void layOutShown() const;
    /// The pieces' backgrounds over the lines laid out now.
    void placeBackgrounds() const;
    /// The laid-out text and its selection in the palette's colours.
    void drawText(QPainter& painter) const;
    /// The drawn text, unselected, at `ratio` device pixels per point, from
    /// the cache when nothing it shows changed; null when it is too large to
    /// keep.
    QPixmap textPicture(qreal ratio) const;
    int positionAt(const QPointF& point) const;
    void copySelection() const;

    QList<TextPiece> m_pieces;
    QString m_text;
    qreal m_fontSize = 13;
    mutable QTextLayout m_layout; ///< the shown text
    mutable int m_layoutWidth = -1;
    struct Background {
        QRectF rect;
        qreal radius;
        QColor color;
    };
    mutable QList<Background> m_backgrounds; ///< of m_layout, in piece order
    mutable quint64 m_layoutVersion = 0;     ///< counts the layouts of m_layout
    /// Everything the text picture shows: a picture drawn for other values
    /// is stale.
    struct PictureState {
        quint64 layoutVersion = 0;
        QSize size;
        qreal ratio = 0;
        QRgb text = 0;
        bool operator==(const PictureState&) const = default;
    };
    mutable PictureState m_pictureState;
    mutable QPixmapCache::Key m_pictureKey;
    int m_anchor = 0;
    int m_cursor = 0;
};

} // namespace velm
