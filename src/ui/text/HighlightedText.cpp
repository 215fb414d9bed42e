#include "ui/text/HighlightedText.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextBoundaryFinder>

#include <cmath>
#include <optional>

namespace velm {

namespace {

constexpr qreal kLineSpacing = 0.5;
// The rounded background is this much shorter than the line, half at the
// top and half at the bottom, before the piece's own padding is added.
constexpr qreal kVerticalTrim = 14;

QString layoutText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return shown;
}

/// The paragraph as a reader sees it: text to read (and select), not to
/// edit or press. The text layer lies below the kit, so it has a factory of
/// its own.
class HighlightedTextAccessible final : public QAccessibleWidget {
public:
    explicit HighlightedTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        QString own = QAccessibleWidget::text(kind);
        if ((kind == QAccessible::Name || kind == QAccessible::Value) && own.isEmpty())
            return static_cast<const HighlightedText*>(object())->text();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }
};

QAccessibleInterface* highlightedTextFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(HighlightedText::staticMetaObject.className()))
        return new HighlightedTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

/// The pieces' own text colours as the layout's formats.
QList<QTextLayout::FormatRange> textColours(const QList<TextPiece>& pieces)
{
    QList<QTextLayout::FormatRange> colours;
    int start = 0;
    for (const TextPiece& piece : pieces) {
        if (piece.textColor && !piece.text.isEmpty()) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = int(piece.text.size());
            range.format.setForeground(*piece.textColor);
            colours.append(range);
        }
        start += int(piece.text.size());
    }
    return colours;
}

/// The device pixels per point of a painter that lands on whole device
/// pixels with the same scale both ways; none for any other painter (rotated,
/// stretched, or at a fraction of a pixel), whose glyphs a picture drawn on
/// the pixel grid would not reproduce.
std::optional<qreal> pixelAlignedRatio(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m11() != t.m22())
        return std::nullopt;
    if (t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return std::nullopt;
    return t.m11();
}

} // namespace

HighlightedText::HighlightedText(QWidget* parent) : WidgetBase(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&highlightedTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::ClickFocus);
    // Keeps the shaped glyphs between paints; without it every paint shapes
    // the whole text again.
    m_layout.setCacheEnabled(true);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    relayout();
}

HighlightedText::~HighlightedText()
{
    QPixmapCache::remove(m_pictureKey);
}

QFont HighlightedText::textFont() const
{
    QFont f = font();
    f.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    f.setWeight(QFont::Normal);
    return f;
}

void HighlightedText::setFontSize(qreal size)
{
    m_fontSize = size;
    relayout();
    updateGeometry();
}

void HighlightedText::setPieces(const QList<TextPiece>& pieces)
{
    if (pieces == m_pieces)
        return; // nothing to lay out again; the selection stays
    QString text;
    for (const TextPiece& piece : pieces)
        text += piece.text;
    if (text == m_text && textColours(pieces) == m_layout.formats()) {
        // Only backgrounds moved (a search typed on): they are drawn from the
        // pieces over the same lines, so neither layout nor size changes.
        m_pieces = pieces;
        if (m_layoutWidth == width())
            placeBackgrounds();
        update();
        return;
    }
    if (text != m_text) {
        // The selection survives only a recolouring of the same text.
        m_anchor = m_cursor = 0;
    }
    m_pieces = pieces;
    m_text = text;
    relayout();
    updateGeometry();
}

qreal HighlightedText::layOut(QTextLayout& layout, qreal width) const
{
    layout.setText(layoutText(m_text));
    layout.setFont(textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal lineWidth = std::max<qreal>(0, width - 2 * kLinePadding);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(kLinePadding, y));
        y += line.height() + kLineSpacing;
    }
    layout.endLayout();
    return layout.lineCount() > 0 ? y - kLineSpacing : 0;
}

void HighlightedText::relayout()
{
    m_layout.setFormats(textColours(m_pieces));
    // Laid out when next painted or measured: a row built and changed
    // several times before it shows shapes its text once.
    m_layoutWidth = -1;
    update();
}

int HighlightedText::heightForWidth(int width) const
{
    if (width <= 0)
        return -1;
    // Measured on a layout of its own: the shown text is not touched.
    QTextLayout measure;
    const qreal used = std::ceil(layOut(measure, width));
    return int(std::max<qreal>(20, used + 2 * kInsetHeight));
}

QSize HighlightedText::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void HighlightedText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ensureLayout();
}

void HighlightedText::ensureLayout() const
{
    // A hidden widget gets its resize event only when shown.
    if (m_layoutWidth != width())
        layOutShown();
}

void HighlightedText::layOutShown() const
{
    m_layoutWidth = width();
    ++m_layoutVersion;
    layOut(m_layout, width());
    placeBackgrounds();
}

void HighlightedText::placeBackgrounds() const
{
    // Placed once per layout: a paint would otherwise walk every line of
    // every highlighted piece for its x positions.
    m_backgrounds.clear();
    int start = 0;
    for (const TextPiece& piece : m_pieces) {
        const int end = start + int(piece.text.size());
        if (piece.backgroundColor && end > start) {
            const QMarginsF pad = piece.padding.value_or(QMarginsF(4, 2, 4, 2));
            for (int i = 0; i < m_layout.lineCount(); ++i) {
                const QTextLine line = m_layout.lineAt(i);
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const qreal x1 = line.cursorToX(from);
                const qreal x2 = line.cursorToX(to);
                // Never an inverted rectangle: small fonts with little padding
                // would make the trimmed height negative.
                const qreal height = std::max<qreal>(0, line.height() + pad.top() + pad.bottom() - kVerticalTrim);
                const QRectF rect(std::min(x1, x2) - pad.left(),
                                  line.y() + kInsetHeight + kVerticalTrim / 2 - pad.top(),
                                  std::abs(x2 - x1) + pad.left() + pad.right(), height);
                m_backgrounds.append({rect, piece.cornerRadius.value_or(6), *piece.backgroundColor});
            }
        }
        start = end;
    }
}

QList<QRectF> HighlightedText::backgroundRects() const
{
    ensureLayout();
    QList<QRectF> rects;
    rects.reserve(m_backgrounds.size());
    for (const Background& background : m_backgrounds)
        rects.append(background.rect);
    return rects;
}

void HighlightedText::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ensureLayout();
    // The backgrounds first, in piece order, then the text on top.
    // The painter's own rounded rectangle rasterises to the same pixels as a
    // rounded path without building one; a square corner would take the
    // painter's rectangle path instead, whose edges differ, so it stays a path.
    // One path for all of them would fill the same pixels, but the raster
    // engine takes several times longer over its larger outline.
    const QRectF exposed(event->rect());
    p.setPen(Qt::NoPen);
    for (const Background& background : m_backgrounds) {
        if (!background.rect.intersects(exposed))
            continue;
        if (background.radius > 0) {
            p.setBrush(background.color);
            p.drawRoundedRect(background.rect, background.radius, background.radius);
        } else {
            QPainterPath path;
            path.addRect(background.rect);
            p.fillPath(path, background.color);
        }
    }
    if (m_text.isEmpty())
        return;
    // Blending every glyph's coverage is most of a paint at 2x; the picture
    // of the text is copied instead while the text, its layout and its
    // colours stay as they were. A selection is drawn directly: it changes
    // with every move of a drag, and a picture of it would be drawn once and
    // thrown away.
    const std::optional<qreal> ratio = m_anchor == m_cursor ? pixelAlignedRatio(p) : std::nullopt;
    const QPixmap picture = ratio ? textPicture(*ratio) : QPixmap();
    if (picture.isNull())
        drawText(p);
    else
        p.drawPixmap(QPointF(0, 0), picture);
}

void HighlightedText::drawText(QPainter& p) const
{
    p.setBrush(Qt::NoBrush);
    p.setPen(palette().color(QPalette::Text));
    QList<QTextLayout::FormatRange> selection;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        range.start = std::min(m_anchor, m_cursor);
        range.length = std::abs(m_cursor - m_anchor);
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        selection.append(range);
    }
    m_layout.draw(&p, QPointF(0, kInsetHeight), selection);
}

QPixmap HighlightedText::textPicture(qreal ratio) const
{
    const PictureState state{m_layoutVersion, size(), ratio, palette().color(QPalette::Text).rgba()};
    QPixmap picture;
    if (state == m_pictureState && QPixmapCache::find(m_pictureKey, &picture))
        return picture;
    QPixmapCache::remove(m_pictureKey);
    m_pictureKey = {};
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // A picture that would take over the cache that other views share is
    // not kept: such a paragraph draws its glyphs on every paint.
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (pixels.isEmpty() || bytes > qint64(QPixmapCache::cacheLimit()) * 1024 / 2)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawText(p);
    }
    picture = QPixmap::fromImage(std::move(image));
    m_pictureKey = QPixmapCache::insert(picture);
    m_pictureState = state;
    return picture;
}

void HighlightedText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The shown text is laid out in the widget's font (at its own size).
    if (event->type() == QEvent::FontChange) {
        relayout();
        updateGeometry();
    }
}

int HighlightedText::positionAt(const QPointF& point) const
{
    ensureLayout();
    const qreal y = point.y() - kInsetHeight;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        if (y < line.y() + line.height() + kLineSpacing || i + 1 == m_layout.lineCount())
            return line.xToCursor(point.x());
    }
    return 0;
}

QString HighlightedText::selectedText() const
{
    return m_text.mid(std::min(m_anchor, m_cursor), std::abs(m_cursor - m_anchor));
}

void HighlightedText::setSelection(int start, int end)
{
    const int length = int(m_text.size());
    m_anchor = std::clamp(start, 0, length);
    m_cursor = std::clamp(end, 0, length);
    update();
}

void HighlightedText::copySelection() const
{
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

void HighlightedText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_cursor = positionAt(event->position());
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    update();
}

void HighlightedText::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = positionAt(event->position());
    update();
}

void HighlightedText::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A word, by the text's word boundaries.
    const int at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    const int start = words.isAtBoundary() && at < m_text.size() ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    const int end = int(words.toNextBoundary());
    setSelection(std::max(0, start), end < 0 ? int(m_text.size()) : end);
}

void HighlightedText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, int(m_text.size()));
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velm
