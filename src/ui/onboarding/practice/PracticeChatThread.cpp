/*
 * Lays out and paints a chat thread as one tall widget whose height follows from its content.
 * Setters that change the content or the bottom room go through refreshHeight, while those that
 * change just the look ask for a repaint. Layout runs from layoutRows through rowHeight to
 * textBlock, which keeps the laid-out text that paintRow later draws. These caches are filled on
 * demand by const methods, so a change of text, font or width has to invalidate them before the
 * next query. Cached rows point into m_opening and m_messages rather than copy them.
 */
#include "ui/onboarding/practice/PracticeChatThread.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/onboarding/practice/PracticeChatThreadAccessible.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr qreal kSidePadding = 16;
constexpr qreal kAvatar = 22;
constexpr qreal kAvatarSpacing = 8;

QFont sizedFont(const QFont& base, qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

qreal textWidth(int width)
{
    // What is left beside the avatar column: at width 360 that is 360 - 32 - 22 - 8 = 298. The
    // floor of 1 keeps the line width positive while the widget is still very narrow.
    return std::max<qreal>(1, width - 2 * kSidePadding - kAvatar - kAvatarSpacing);
}

/// Lays `text` out in lines of `width`; breaks between words, else between
/// graphemes, so no character is ever cut. Returns the height.
qreal layOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const qreal leading = QFontMetricsF(layout.font()).leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // The line height leaves out the font's leading, so it is added here, after the last line
        // too.
        y += line.height() + leading;
    }
    layout.endLayout();
    return y;
}

QString timeOfDay(const QDateTime& date)
{
    // Hours and minutes in the locale's order, as a chat shows them.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales may carry seconds in their short format; dropping them keeps the stamp short.
    format.remove(QLatin1String(":ss"));
    return locale.toString(date.toLocalTime().time(), format);
}

/// The text with its line feeds as line separators, which the layout breaks at.
QString forLayout(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

} // namespace

PracticeChatThread::PracticeChatThread(QWidget* parent) : WidgetBase(parent)
{
    registerPracticeChatThreadAccessibility();
    // The painted frame has transparent parts, so Qt must paint what lies behind this widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PracticeChatThread::setOpening(const ChatMessage& opening)
{
    m_opening = opening;
    // The old row rectangle was measured for the previous text; -1 matches no real width and
    // forces a new layout.
    m_rowsWidth = -1;
    refreshHeight();
}

void PracticeChatThread::setMessages(const QList<ChatMessage>& messages)
{
    // Has to be read before the assignment below, which replaces the old count.
    const bool grew = messages.size() > m_messages.size();
    m_messages = messages;
    // The cached rows point into the list just replaced, so they must be dropped before anything
    // asks for them again.
    m_rowsWidth = -1;
    // Layouts of texts no longer shown go; the rest stay for the next frames.
    QSet<QString> texts{m_opening.text};
    for (const ChatMessage& message : messages)
        texts.insert(message.text);
    m_blocks.removeIf([&texts](const auto& block) { return !texts.contains(block.key()); });
    // Forgets the progress of messages that are gone. erase returns the next entry, so the loop
    // must not step forward again after it.
    for (auto it = m_arrival.begin(); it != m_arrival.end();)
        it = std::any_of(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == it.key(); })
                 ? std::next(it)
                 : m_arrival.erase(it);
    refreshHeight();
    // A new message is read out as it arrives.
    if (grew)
        KitAccessibility::notify(this, QAccessible::ObjectCreated, int(m_messages.size()));
}

void PracticeChatThread::setYouLabel(const QString& label)
{
    m_youLabel = label;
    update();
}

void PracticeChatThread::setYouPalette(const std::array<QColor, 3>& palette)
{
    m_youPalette = palette;
    update();
}

void PracticeChatThread::setBottomReserve(qreal reserve)
{
    // The reserve changes the total height and the fade but no row, so the cached rows stay valid.
    if (m_bottomReserve == reserve)
        return;
    m_bottomReserve = reserve;
    refreshHeight();
}

void PracticeChatThread::setArrival(const QUuid& id, qreal progress)
{
    // A finished row is dropped from the map because paintEvent reads a missing id as 1, in place.
    // The map thus holds just the rows still moving, and progress never changes the layout.
    if (progress >= 1)
        m_arrival.remove(id);
    else
        m_arrival.insert(id, progress);
    update();
}

const PracticeChatThread::RowFonts& PracticeChatThread::rowFonts() const
{
    // Built on first use and kept until forgetLayouts drops it. The metrics are taken from the
    // same name font that paintRow draws with, so measured and painted rows agree.
    if (!m_fonts) {
        m_fonts = std::make_unique<RowFonts>();
        m_fonts->name = sizedFont(font(), 11, QFont::Bold);
        m_fonts->time = sizedFont(font(), 9);
        m_fonts->body = sizedFont(font(), 11);
        m_fonts->initial = sizedFont(font(), kAvatar * 0.5, QFont::DemiBold);
        const QFontMetricsF nameMetrics(m_fonts->name);
        m_fonts->nameAscent = nameMetrics.ascent();
        m_fonts->nameHeight = nameMetrics.height();
    }
    return *m_fonts;
}

// Returns the cached layout for a text, making it on a miss. The cache serves one width at a time:
// a query for another width empties it. Messages with equal text share one layout. The reference
// points into the hash, so use it before the next call, which may insert or clear.
const PracticeChatThread::TextBlock& PracticeChatThread::textBlock(const QString& text, int width) const
{
    if (width != m_blocksWidth) {
        m_blocks.clear();
        m_blocksWidth = width;
    }
    auto found = m_blocks.find(text);
    if (found == m_blocks.end()) {
        TextBlock block;
        block.layout = std::make_shared<QTextLayout>(forLayout(text), rowFonts().body);
        block.height = layOut(*block.layout, textWidth(width));
        // The key is the text as given, not the form with line separators, because setMessages
        // compares the keys with the messages' own texts.
        found = m_blocks.insert(text, block);
    }
    return *found;
}

// Needed when the font changes, since fonts, text layouts and row rectangles were all measured
// with the old one.
void PracticeChatThread::forgetLayouts()
{
    m_blocks.clear();
    m_blocksWidth = -1;
    m_fonts.reset();
    m_rowsWidth = -1;
}

qreal PracticeChatThread::rowHeight(const ChatMessage& message, int width) const
{
    // Name line, a gap of 2, then the text, but never less than the avatar. With a name height of
    // 13 and a text height of 13 the row is 28 high. paintRow places the text by the same sum, so
    // change both together.
    return std::max(kAvatar, rowFonts().nameHeight + 2 + textBlock(message.text, width).height);
}

// Stacks the rows from the top and caches them for one width. If the opening is 40 high it spans
// 16 to 56, and the next row starts at 56 + 14 = 70. The returned pointers hold until the opening
// or the message list is replaced.
const QList<PracticeChatThread::Row>& PracticeChatThread::layoutRows(int width) const
{
    if (width == m_rowsWidth)
        return m_rows;
    m_rows.clear();
    qreal y = kTopPadding;
    auto add = [&](const ChatMessage& message) {
        const qreal h = rowHeight(message, width);
        m_rows.append({&message, QRectF(0, y, width, h)});
        y += h + kRowSpacing;
    };
    add(m_opening);
    for (const ChatMessage& message : m_messages)
        add(message);
    m_rowsWidth = width;
    return m_rows;
}

QList<QRectF> PracticeChatThread::rowRects() const
{
    QList<QRectF> rects;
    for (const Row& row : layoutRows(width()))
        rects.append(row.rect);
    return rects;
}

QStringList PracticeChatThread::rowTexts() const
{
    QStringList texts{m_opening.text};
    for (const ChatMessage& message : m_messages)
        texts.append(message.text);
    return texts;
}

int PracticeChatThread::contentHeight(int width) const
{
    // There is at least one row, the opening, so last() is valid even without messages. A last row
    // ending at 120 with a reserve of 46 gives 120 + 14 + 46 + 4 = 184.
    const QList<Row> rows = layoutRows(width);
    // After the last row: the spacing, then the clear room for the composer.
    return int(std::ceil(rows.last().rect.bottom() + kRowSpacing + m_bottomReserve + 4));
}

void PracticeChatThread::refreshHeight()
{
    const int h = contentHeight(width());
    // Resizing leads to resizeEvent, which computes the same height for the same width and
    // therefore stops there.
    if (height() != h)
        resize(width(), h);
    update();
}

void PracticeChatThread::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        forgetLayouts();
        refreshHeight();
    }
}

void PracticeChatThread::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = contentHeight(width());
    // A new width can rewrap the text and change the height. The nested resize keeps the width, so
    // the second pass finds the height right and the recursion ends.
    if (height() != h)
        resize(width(), h);
}

void PracticeChatThread::paintAvatar(QPainter& p, const QRectF& circle, bool you) const
{
    if (!you) {
        // The teammate: a coloured disc with the initial of the name, as chat
        // applications draw a person without a picture.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient disc(circle.topLeft(), circle.bottomLeft());
        disc.setColorAt(0, QColor(0x8E, 0x7C, 0xF0));
        disc.setColorAt(1, QColor(0x5B, 0x4B, 0xD1));
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(circle);
        p.setPen(Qt::white);
        p.setFont(rowFonts().initial);
        const QString name = PracticeTexts::teammateName();
        p.drawText(circle, Qt::AlignCenter, name.isEmpty() ? QString() : name.left(1).toUpper());
        p.restore();
        return;
    }
    p.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    // The fills below cover the whole square, so this clip is what makes the avatar round; restore
    // lifts it again.
    p.setClipPath(clip);
    const QPointF centre(circle.left() + 0.35 * circle.width(), circle.top() + 0.28 * circle.height());
    // The centre sits up and to the left, and the radius of 20 reaches past the far edge of the 22
    // wide disc, about 17 away, so the outer colour is approached but not fully reached.
    QRadialGradient fill(centre, 20);
    fill.setColorAt(0.05, m_youPalette[0]);
    fill.setColorAt(0.5, m_youPalette[1]);
    fill.setColorAt(1, m_youPalette[2]);
    p.fillRect(circle, fill);
    // A small soft highlight top-left.
    auto softEllipse = [&](QSizeF size, QPointF offset, qreal alpha) {
        const QPointF at = circle.center() + offset;
        // The larger side alone sets the radius, so the glow is round: for 6 by 3.5 it is 6 / 2 +
        // 1.5 = 4.5.
        QRadialGradient glow(at, std::max(size.width(), size.height()) / 2 + 1.5);
        glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(alpha)));
        glow.setColorAt(0.6, QColor::fromRgbF(1, 1, 1, float(alpha * 0.5)));
        glow.setColorAt(1, Qt::transparent);
        p.fillRect(circle, glow);
    };
    softEllipse(QSizeF(6, 3.5), QPointF(-3, -6), 0.55);
    p.restore();
}

void PracticeChatThread::paintRow(QPainter& p, const ChatMessage& message, const QRectF& rect) const
{
    const bool you = message.author == ChatMessage::Author::you;
    const QColor primary = palette().color(QPalette::WindowText);
    QColor secondary = primary;
    secondary.setAlphaF(0.68f); // the time still reads at 4.5:1
    paintAvatar(p, QRectF(rect.left() + kSidePadding, rect.top(), kAvatar, kAvatar), you);

    const qreal x = rect.left() + kSidePadding + kAvatar + kAvatarSpacing;
    const RowFonts& fonts = rowFonts();
    const QString name = you ? m_youLabel : PracticeTexts::teammateName();
    p.setFont(fonts.name);
    p.setPen(primary);
    const qreal baseline = rect.top() + fonts.nameAscent;
    p.drawText(QPointF(x, baseline), name);
    p.setFont(fonts.time);
    p.setPen(secondary);
    p.drawText(QPointF(x + QFontMetricsF(fonts.name).horizontalAdvance(name) + 4, baseline), timeOfDay(message.date));

    QColor body = primary;
    body.setAlphaF(0.9f);
    p.setPen(body);
    // The width must be the one the rows were laid out for; another value would empty the layout
    // cache in the middle of a frame. The layout draws in the pen set above.
    textBlock(message.text, int(rect.width())).layout->draw(&p, QPointF(x, rect.top() + fonts.nameHeight + 2));
}

void PracticeChatThread::paintEvent(QPaintEvent*)
{
    // What the viewport shows of this widget, painted into a layer that the
    // fade mask then cuts.
    const QWidget* viewport = parentWidget();
    // A scrolled content widget has a negative y. At y = -120, with a height of 900 and a viewport
    // of 400, top is 120 and 400 pixels are shown.
    const int top = viewport ? std::max(0, -y()) : 0;
    const int shown = viewport ? std::min(height() - top, viewport->height()) : height();
    if (shown <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels, so text stays sharp on scaled screens, while drawing goes on in
    // logical units.
    QImage layer((QSizeF(width(), shown) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // This painter has to end before the layer is drawn into the widget, hence the inner
        // scope.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(0, -top);
        const QRectF visible(0, top, width(), shown);
        for (const Row& row : layoutRows(width())) {
            const qreal arrival = m_arrival.value(row.message->id, 1.0);
            // An arriving row is drawn lower than its place: at progress 0.25 it sits 8 * 0.75 = 6
            // below, at a quarter of its opacity.
            const QRectF placed = row.rect.translated(0, 8 * (1 - arrival));
            if (!placed.intersects(visible.adjusted(0, -8, 0, 8)))
                continue;
            p.save();
            p.setOpacity(arrival);
            paintRow(p, *row.message, placed);
            p.restore();
        }
        // Fade in under the top, out above the composer, clear behind it.
        const qreal h = viewport ? viewport->height() : shown;
        // Measured on the viewport, not on the shown part, so the fade stays in place when the
        // content is short. With a height of 400 and a reserve of 46, the fade starts at 338 and
        // all is clear from 354.
        const qreal clearFrom = std::max(0.0, h - m_bottomReserve);
        const qreal fadeFrom = std::max(0.0, clearFrom - kBottomFade);
        QLinearGradient mask(0, top, 0, top + h);
        auto at = [&](qreal y) { return std::clamp(y / std::max(1.0, h), 0.0, 1.0); };
        mask.setColorAt(0, Qt::transparent);
        mask.setColorAt(at(kTopFade), Qt::black);
        mask.setColorAt(at(std::max(kTopFade, fadeFrom)), Qt::black);
        mask.setColorAt(at(clearFrom), Qt::transparent);
        mask.setColorAt(1, Qt::transparent);
        // Multiplies what is already in the layer by the mask's alpha; the mask's black is never
        // seen. Done on the widget directly, it would also cut the background behind the thread.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(visible, mask);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, top), layer);
}

} // namespace velm
