/*
 * Draws the share link button and the reveal played over it while a link is made. setState() is
 * the way in: it takes the snapshot and an optional reveal, decides whether a cancelled reveal has
 * to fade out, and keeps the clock running while either exists. Each tick asks for a repaint, and
 * paintFace() draws either the reveal alone or the settled label with a cancelled reveal on top.
 * The reveal blends two cached label pictures through complementary masks and adds a blurred
 * colour band, both placed from the same head position.
 */
#include "ui/meeting/share/ShareLinkSegment.h"

#include "ui/aurora/AuroraPalette.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/share/ShareFrameClock.h"
#include "ui/meeting/share/ShareGlyphSwap.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kTrailingInset = ShareLinkRevealTiming::kTrailingInset;
constexpr qreal kGlyphFrame = 20;
constexpr qreal kGlyphSpacing = 12;
// The resting label is centred in the label area and pulled this far left,
// so it looks centred next to the glyph.
constexpr qreal kRestingShift = 12;

QColor fromAurora(const AuroraRgb& rgb)
{
    return QColor::fromRgbF(rgb[0], rgb[1], rgb[2]);
}

} // namespace

// The clock is held by reference, so it has to outlive the button.
ShareLinkSegment::ShareLinkSegment(ShareFrameClock& clock, const QString& sharePrefix, QWidget* parent)
    : SharePillSegmentButton(SharePillSegment::whole, parent), m_clock(clock), m_sharePrefix(sharePrefix),
      m_glyph(new ShareGlyphSwap(QStringLiteral("link"), this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(48);
    connect(m_glyph, &ShareGlyphSwap::changed, this, qOverload<>(&QWidget::update));
    connect(&m_clock, &ShareFrameClock::tick, this, [this] {
        // A cancelled reveal has no other end than this check. The clock stops with it unless a
        // reveal still needs the ticks.
        if (m_fading && double(m_fading->second.msecsTo(m_clock.now())) / 1000.0 >= kCancelFadeSeconds) {
            m_fading.reset();
            if (!m_reveal)
                m_clock.setRunning(false);
        }
        update();
        if (m_reveal)
            emit revealFrame(m_clock.now());
    });
}

// The pixel size is fixed whatever the base font is. Measuring and painting both go through here,
// so the prefix width used for the band matches the drawn text.
QFont ShareLinkSegment::labelFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(14);
    return font;
}

bool ShareLinkSegment::showsAccessPill() const
{
    return ShareSheetRules::showsAccessPill(m_state);
}

void ShareLinkSegment::setState(const ShareSheetSnapshot& state, std::optional<ShareLinkRevealTiming> reveal,
                                bool reduceMotion)
{
    // Stored first, because showsAccessPill() below reads m_state rather than the argument.
    m_state = state;
    std::optional<ShareLinkRevealTiming> next = reduceMotion ? std::nullopt : std::move(reveal);
    // Gone before its link was copied: the band and the wipe fade out.
    if (m_reveal && !m_reveal->resolvedAt && !next && !reduceMotion)
        m_fading = std::pair{*m_reveal, m_clock.now()};
    else if (next)
        m_fading.reset();
    // Replaced only after the check above, which needs the old reveal to tell a cancelled one from
    // one that had resolved. A resolved reveal that goes away leaves nothing to fade.
    m_reveal = std::move(next);
    m_reduceMotion = reduceMotion;
    // The width of the prefix is the target the band creeps towards, so it is measured again in
    // case the font has changed.
    m_prefixWidth = QFontMetricsF(labelFont(font())).horizontalAdvance(m_sharePrefix);
    setShape(showsAccessPill() ? SharePillSegment::trailing : SharePillSegment::whole);
    setEnabled(ShareSheetRules::linkEnabled(state));
    setToolTip(ShareSheetRules::linkToolTip(state));
    setAccessibleName(ShareSheetRules::linkAccessibleName(state));
    // The band and the wipe show the resting glyph; the address's own glyph comes after.
    m_glyph->setSymbol(m_reveal ? QStringLiteral("link") : ShareSheetRules::linkSymbol(state), reduceMotion);
    // The target text may change (prefix to address): the labels are drawn again.
    m_layers.clear();
    // Runs for a fade as well as for a reveal; without ticks, a cancelled reveal would stay on
    // screen.
    m_clock.setRunning(m_reveal.has_value() || m_fading.has_value());
    update();
}

QRectF ShareLinkSegment::labelArea() const
{
    return QRectF(rect()).adjusted(leadingInset(), 0, -kTrailingInset, 0);
}

// The same width as labelArea(), but never negative when the button is narrower than its insets.
qreal ShareLinkSegment::trackWidth() const
{
    return std::max<qreal>(0, width() - leadingInset() - kTrailingInset);
}

QColor ShareLinkSegment::addressColor() const
{
    QColor color = colorSchemeOf(palette()) == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(0.85f);
    return color;
}

QColor ShareLinkSegment::restingColor() const
{
    return MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette()));
}

// An empty `symbol` paints the live, possibly swapping glyph. A named one paints a still icon,
// which is what a cached picture needs.
void ShareLinkSegment::paintResting(QPainter& painter, const QRectF& area, const QString& text, const QString& symbol)
{
    painter.setFont(labelFont(font()));
    painter.setPen(restingColor());
    const QFontMetricsF metrics(painter.font());
    const QRectF textArea = area.translated(-kRestingShift, 0);
    // A sentence (why there is no link) wraps onto a second line, clear of
    // the glyph, rather than being cut.
    const QRectF besideGlyph = textArea.adjusted(0, 0, -(kGlyphFrame + kGlyphSpacing - kRestingShift), 0);
    if (text.contains(QLatin1Char(' ')) && metrics.horizontalAdvance(text) > besideGlyph.width())
        painter.drawText(besideGlyph, Qt::AlignCenter | Qt::TextWordWrap, text);
    else
        painter.drawText(textArea, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, textArea.width()));
    // The 20-point frame less 3 on each side leaves 14, the size ShareGlyphSwap uses, so the still
    // and live glyphs match.
    const QRectF glyph(area.right() - kGlyphFrame, area.center().y() - kGlyphFrame / 2, kGlyphFrame, kGlyphFrame);
    if (symbol.isEmpty())
        m_glyph->paint(painter, glyph, restingColor());
    else
        SymbolIcons::paint(painter, glyph.adjusted(3, 3, -3, -3), symbol, restingColor());
}

void ShareLinkSegment::paintAddress(QPainter& painter, const QRectF& area, const QString& text)
{
    painter.setFont(labelFont(font()));
    painter.setPen(addressColor());
    const QFontMetricsF metrics(painter.font());
    const QRectF textArea = area.adjusted(0, 0, -(kGlyphFrame + kGlyphSpacing), 0);
    // A sentence (a reason there is no link) wraps onto a second line; only
    // an address, which has no spaces, is shortened.
    const bool wraps = text.contains(QLatin1Char(' ')) && metrics.horizontalAdvance(text) > textArea.width();
    if (wraps)
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    else
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, textArea.width())));
    // The glyph follows the text but stops at the trailing edge. In a 200-point area a 100-point
    // address puts it at 112, while a 190-point one is elided and puts it at 180. Wrapped text has
    // no single end to follow, so its glyph sits at the edge.
    const qreal glyphLeft =
        wraps ? area.right() - kGlyphFrame
              : std::min(textArea.left() + metrics.horizontalAdvance(text) + kGlyphSpacing, area.right() - kGlyphFrame);
    const QRectF glyph(glyphLeft, area.center().y() - kGlyphFrame / 2, kGlyphFrame, kGlyphFrame);
    m_glyph->paint(painter, glyph, addressColor());
}

void ShareLinkSegment::paintFace(QPainter& painter)
{
    if (m_reveal) {
        // Read once, so the wipe and the band are drawn for the same instant.
        const QDateTime at = m_clock.now();
        paintReveal(painter, at);
        paintBand(painter, at);
        return;
    }
    const QString label = ShareSheetRules::linkLabel(m_state);
    if (ShareSheetRules::showsAddressStyle(m_state))
        paintAddress(painter, labelArea(), label);
    else
        paintResting(painter, labelArea(), label, QString());
    if (m_fading) {
        // The cancelled reveal over the resting label, easing out.
        const QDateTime at = m_clock.now();
        const double t = std::clamp(double(m_fading->second.msecsTo(at)) / 1000.0 / kCancelFadeSeconds, 0.0, 1.0);
        // Eases out: halfway through the time, a quarter of the opacity is left.
        const double remaining = std::pow(1.0 - t, 2);
        if (remaining <= 0)
            return;
        // paintReveal() and paintBand() read m_reveal, so the cancelled reveal is lent to them and
        // the member put back afterwards. It is empty at this point, since the branch above
        // returns while a reveal is running.
        const std::optional<ShareLinkRevealTiming> keep = std::move(m_reveal);
        m_reveal = m_fading->first;
        painter.save();
        painter.setOpacity(remaining);
        // Time is held at the moment of cancelling, so the wipe and the band stay where they were
        // instead of creeping on.
        const QDateTime frozen = m_fading->second;
        // Only the incoming text is drawn, because the settled label already lies underneath and
        // the outgoing one would double it.
        paintReveal(painter, frozen, true);
        paintBand(painter, frozen);
        painter.restore();
        m_reveal = keep;
    }
}

// Renders one whole label, unmasked, on a transparent picture with its origin at the label area's
// corner. The wipe is applied later, so one picture serves many frames.
QImage ShareLinkSegment::layer(const QSizeF& size, qreal scale, bool incoming)
{
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(QPointF(0, 0), size);
    if (incoming) {
        // Before the link is live there is only the prefix to show; afterwards the full address
        // takes its place.
        const QString target = m_state.liveLink ? ShareSheetRules::linkDisplayText(m_state.linkAddress) : m_sharePrefix;
        painter.setFont(labelFont(font()));
        painter.setPen(addressColor());
        const QFontMetricsF metrics(painter.font());
        const QRectF textArea = area.adjusted(0, 0, -(kGlyphFrame + kGlyphSpacing), 0);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(target, Qt::ElideRight, std::max<qreal>(0, textArea.width())));
        // The same placement rule as in paintAddress(), with the area starting at 0.
        const qreal glyphLeft = std::min(metrics.horizontalAdvance(target) + kGlyphSpacing, area.right() - kGlyphFrame);
        const QRectF glyph(glyphLeft, area.center().y() - kGlyphFrame / 2, kGlyphFrame, kGlyphFrame);
        SymbolIcons::paint(painter, glyph.adjusted(3, 3, -3, -3), QStringLiteral("doc.on.doc"), addressColor());
    } else {
        paintResting(painter, area, QCoreApplication::translate("MeetingShareSheet", "Click to create link"),
                     QStringLiteral("link"));
    }
    return image;
}

const QImage& ShareLinkSegment::cachedLayer(const QSizeF& size, qreal scale, bool incoming)
{
    // The window colour stands in for the colour scheme. The label text is not part of the key, so
    // a change of state relies on setState() clearing the cache.
    const QString key = QString::number(incoming) + QLatin1Char('|') + QString::number(size.width()) +
                        QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('|') +
                        QString::number(scale, 'f', 3) + QLatin1Char('|') +
                        QString::number(palette().color(QPalette::Window).rgba(), 16);
    if (const auto found = m_layers.constFind(key); found != m_layers.constEnd())
        return *found;
    return *m_layers.insert(key, layer(size, scale, incoming));
}

void ShareLinkSegment::paintReveal(QPainter& painter, const QDateTime& at, bool incomingOnly)
{
    const QRectF area = labelArea();
    if (area.width() <= 0)
        return;
    const qreal scale = paintTargetScale(painter);
    // The head is measured from the label area's leading edge, the same origin as the pictures and
    // their masks.
    const double head = m_reveal->bandPosition(at, m_prefixWidth, area.width());
    for (const bool incoming : {false, true}) {
        if (incomingOnly && !incoming)
            continue;
        // Masking erases pixels for good, so it works on a copy and the cached label stays whole
        // for the next frame.
        QImage picture = cachedLayer(area.size(), scale, incoming).copy();
        QPainter mask(&picture);
        // Keeps the label's own colours and multiplies them by the mask's alpha; the mask's black
        // is never seen.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.fillRect(QRectF(QPointF(0, 0), area.size()), revealWipeMask(incoming, head, area.width()));
        mask.end();
        painter.drawImage(area.topLeft(), picture);
    }
}

// Nothing here depends on the link's state, so these pictures outlive setState() and are made
// again only for a new scheme, scale or height.
const QImage& ShareLinkSegment::bandPicture(qreal scale)
{
    const bool light = colorSchemeOf(palette()) != ColorScheme::dark;
    const QString key = QString::number(light) + QLatin1Char('|') + QString::number(scale, 'f', 3) + QLatin1Char('|') +
                        QString::number(height());
    if (const auto found = m_bands.constFind(key); found != m_bands.constEnd())
        return *found;
    // Room for the blur to spread on every side.
    const qreal pad = kBandBlur * 3;
    const QSizeF size(ShareLinkRevealTiming::kBandWidth + 2 * pad, height() + 2 * pad);
    QImage band(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    {
        QPainter painter(&band);
        // Drawing is in points through this scale, while the blur works on pixels and gets its
        // radius multiplied. The device pixel ratio is set last, on the blurred result.
        painter.scale(scale, scale);
        const auto palette = auroraPalette(light);
        const QColor pale = fromAurora(palette[0]);
        const QColor middle = fromAurora(palette[1]);
        const QColor deep = fromAurora(palette[2]);
        QLinearGradient gradient(pad, 0, pad + ShareLinkRevealTiming::kBandWidth, 0);
        // Each end fades to a clear version of its own colour, so the band has soft edges with no
        // change of hue. The deep colour trails and the pale one leads.
        QColor clear = deep;
        clear.setAlpha(0);
        gradient.setColorAt(0.0, clear);
        gradient.setColorAt(0.25, deep);
        gradient.setColorAt(0.5, middle);
        gradient.setColorAt(0.75, pale);
        QColor paleClear = pale;
        paleClear.setAlpha(0);
        gradient.setColorAt(1.0, paleClear);
        painter.fillRect(QRectF(pad, pad, ShareLinkRevealTiming::kBandWidth, height()), gradient);
    }
    QImage blurred = gaussianBlurred(band, kBandBlur * scale);
    blurred.setDevicePixelRatio(scale);
    return *m_bands.insert(key, blurred);
}

void ShareLinkSegment::paintBand(QPainter& painter, const QDateTime& at)
{
    const double opacity = m_reveal->bandOpacity(at);
    if (opacity <= 0)
        return;
    const qreal scale = paintTargetScale(painter);
    // trackWidth() equals the label area's width whenever there is one to draw in, so this is the
    // same head as in paintReveal() and the band stays over the wipe's edge.
    const double head = m_reveal->bandPosition(at, m_prefixWidth, trackWidth());
    const qreal pad = kBandBlur * 3;
    painter.save();
    painter.setOpacity(opacity);
    // Adds the band's light to what is already painted, so the text under it stays readable
    // instead of being covered.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // The head counts from the label area, so the leading inset is added to get widget
    // coordinates. Taking off the pad on both axes lines up the band itself, not the blurred
    // margin around it.
    painter.drawImage(QPointF(head + leadingInset() - kBandBehindHead - pad, -pad), bandPicture(scale));
    painter.restore();
}

} // namespace velm
