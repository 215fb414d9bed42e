/*
 * Paints the card in layers: the base class's card look, a pixmap holding the title, live label
 * and latest line, and child widgets for the dot and the glow. setModel and changeEvent drop what
 * has gone stale and the next paintEvent makes it again, so a repaint caused by the glow costs no
 * text layout. placeChildren, lineRect and paintText all start from cardRect and headerHeight,
 * which keeps the dot beside its label and the line drawn at the width it was fitted to.
 */
#include "ui/meeting/list/MeetingCurrentCard.h"

#include "ui/aurora/AuroraView.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/list/MeetingLatestLine.h"
#include "ui/meeting/list/MeetingLivePulse.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace velm {

namespace {

// Made from the application's font at each call; headerHeight measures with it and paintText draws
// with it, so the two agree.
QFont meetingCardTitleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

QFont meetingCardLiveLabelFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// One source for the label, because placeChildren measures it to place the dot and paintText
// measures it again to draw it.
QString meetingCardLiveLabel()
{
    return QCoreApplication::translate("MeetingCurrentCard", "Happening now");
}

} // namespace

// m_glow is built on m_glowSlot, so the slot has to stay declared before it in the class. Being
// made after the pulse, the slot also stacks above it.
MeetingCurrentCard::MeetingCurrentCard(MeetingCurrentCardModel model, bool reduceMotion, QWidget* parent)
    : MeetingListCard(parent), m_model(std::move(model)), m_pulse(new MeetingLivePulse(reduceMotion, this)),
      m_glowSlot(new QWidget(this)),
      m_glow(new AuroraView(m_glowSlot, AuroraView::Backend::processor, AuroraMask::border))
{
    // The initializer runs once per process, when the first card is made; the variable exists only
    // to hold it.
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface("velm::MeetingCurrentCard", &makeMeetingListCardAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("MeetingCurrentCard"));
    KitAccessibility::setDecorative(m_pulse);
    KitAccessibility::setDecorative(m_glowSlot);
    m_glowSlot->setObjectName(QStringLiteral("MeetingCurrentCardGlowSlot"));
    m_glowSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glowSlot->setAttribute(Qt::WA_NoSystemBackground);
    m_glow->setObjectName(QStringLiteral("MeetingCurrentCardGlow"));
    KitAccessibility::setDecorative(m_glow);
    m_glow->setUsesCustomPalette(true);
    m_glow->setConfig(glowConfig(scheme()));
    // The rim drifts slowly: 30 frames a second are enough (half that drawn
    // on the processor), and each frame repaints the card under the rim.
    m_glow->setPreferredFramesPerSecond(kGlowFramesPerSecond);
    // The view also stands still while the system asks for less motion; the
    // list's own choice at the card's making counts as well.
    m_glow->setPaused(reduceMotion);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needed here as well, because setModel returns early when the next model equals this first
    // one.
    refreshAccessibleName();
}

// Depends on the scheme alone, so changeEvent can compare its result with the configuration in
// use. Dark and light differ in alpha and in the palette colours; the shape and motion values are
// shared.
AuroraConfig MeetingCurrentCard::glowConfig(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    AuroraConfig config;
    config.scale = 0.68f;
    config.speed = 1.0f;
    config.warp = 1.35f;
    config.edge0 = 1.0f;
    config.edge1 = 0.81f;
    config.baseLum = 0.026f;
    config.glowLum = 0.893f;
    config.octaves = 3;
    config.tint = 1.0f;
    config.alpha = dark ? 0.85f : 0.70f;
    config.colorScale = 1.9f;
    config.paletteInner = dark ? AuroraRgb{0.55f, 0.82f, 1.0f} : AuroraRgb{0.16f, 0.55f, 0.95f};
    config.paletteMid = dark ? AuroraRgb{0.06f, 0.72f, 0.98f} : AuroraRgb{0.02f, 0.59f, 0.84f};
    config.paletteOuter = config.paletteMid;
    return config;
}

void MeetingCurrentCard::changeEvent(QEvent* event)
{
    MeetingListCard::changeEvent(event);
    // The text layer's key holds size, pixel ratio and light or dark, but neither fonts nor
    // palette colours, so these events must drop the layer. The fitted line stays: its fonts are
    // made once and do not change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        m_textLayer = QPixmap();
    if (event->type() == QEvent::PaletteChange) {
        const AuroraConfig config = glowConfig(scheme());
        // A palette can change without a switch between light and dark; the glow is then left as
        // it is.
        if (!(config == m_glow->config()))
            m_glow->setConfig(config);
    }
}

void MeetingCurrentCard::setModel(const MeetingCurrentCardModel& model)
{
    if (model == m_model)
        return;
    // Compared before m_model is overwritten. A new speaker colour or start time repaints the card
    // but leaves the accessible texts alone.
    const bool told =
        model.title != m_model.title || model.latestLine != m_model.latestLine || model.speaker != m_model.speaker;
    m_model = model;
    // Both caches must go: the fitted line is checked against its width only, and the layer's key
    // says nothing of the text, so either would go on showing the old words.
    m_fitted.reset();
    m_textLayer = QPixmap();
    if (told)
        refreshAccessibleName();
    update();
}

void MeetingCurrentCard::refreshAccessibleName()
{
    KitAccessibility::setName(
        this, QCoreApplication::translate("MeetingCurrentCard", "Meeting happening now: %1").arg(m_model.title));
    // The latest words, as the second row shows them before fitting.
    const QString prefix = MeetingLatestLine::speakerPrefix(m_model.speaker);
    // With neither speaker nor line this sets an empty description, which clears the one before.
    KitAccessibility::setDescription(this, prefix + m_model.latestLine.value_or(QString()));
}

// The taller of title and pulse, so neither is cut. It is a whole number, since placeChildren and
// heightForWidth count in whole pixels.
int MeetingCurrentCard::headerHeight() const
{
    const QFontMetricsF title(meetingCardTitleFont());
    return std::max<int>(int(std::ceil(title.height())), MeetingLivePulse::kSize);
}

// The same at any width and for any model, since two lines are always reserved; new words never
// move the cards below. With a header of 16 and lines of 16 the content is 16 + 6 + 32 = 54, and
// 86 with the padding. The shadow margins match cardRect: a third above, a whole one below.
int MeetingCurrentCard::heightForWidth(int) const
{
    const int content = headerHeight() + kRowSpacing + int(2 * MeetingLatestLine::lineHeight());
    return content + 2 * kPaddingY + kShadowMargin + kShadowMargin / 3;
}

QSize MeetingCurrentCard::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

// Both the fitting width and the drawing area come from here. The top adds up the same terms as
// heightForWidth, which leaves kPaddingY free below the second line.
QRectF MeetingCurrentCard::lineRect() const
{
    const QRect card = cardRect();
    const qreal top = card.top() + kPaddingY + headerHeight() + kRowSpacing;
    return QRectF(card.left() + kPaddingX, top, card.width() - 2 * kPaddingX, 2 * MeetingLatestLine::lineHeight());
}

void MeetingCurrentCard::resizeEvent(QResizeEvent* event)
{
    MeetingListCard::resizeEvent(event);
    placeChildren();
}

void MeetingCurrentCard::placeChildren()
{
    const QRect card = cardRect();
    m_glowSlot->setGeometry(card);
    // One point inside the card's outline, so the light never spills over
    // its rim; the corner follows the card's.
    m_glow->setGeometry(m_glowSlot->rect().adjusted(1, 1, -1, -1));
    // The radius is 1 less because the glow sits 1 inside the card. On a card 86 high the light
    // reaches 21.5 inwards.
    m_glow->setBorderShape(kCornerRadius - 1, kGlowReach * card.height());
    const QFontMetricsF live(meetingCardLiveLabelFont());
    const int labelWidth = int(std::ceil(live.horizontalAdvance(meetingCardLiveLabel())));
    // QRect::right() is the last pixel inside, hence the + 1: a card at 10 and 300 wide has
    // right() 309, its edge at 310 and its content ending at 292.
    const int right = card.right() + 1 - kPaddingX;
    const int centreY = card.top() + kPaddingY + headerHeight() / 2;
    // The pulse's widget is larger than its dot, so it moves right by half the difference; a dot
    // in its middle then ends 6 before the label. paintText reserves the same 6 and kDot.
    m_pulse->move(right - labelWidth - 6 - MeetingLivePulse::kSize +
                      (MeetingLivePulse::kSize - MeetingLivePulse::kDot) / 2,
                  centreY - MeetingLivePulse::kSize / 2);
}

// The limit is where lineRect's width would reach 0 or less. fitLatestLine takes the 0 as "not
// known yet" and gives the line back whole.
qreal MeetingCurrentCard::lineWidth() const
{
    // Until the card has a size of its own the width is unknown (0).
    if (width() <= 2 * (kPaddingX + kShadowMargin))
        return 0;
    return lineRect().width();
}

QString MeetingCurrentCard::shownLine() const
{
    // Fitting lays the text out several times: once per model and width.
    const qreal width = lineWidth();
    // Exact comparison works because the width comes from whole-pixel rectangles.
    if (!m_fitted || m_fitted->first != width)
        m_fitted.emplace(
            width, MeetingLatestLine::fitLatestLine(m_model.latestLine.value_or(QString()), m_model.speaker, 2, width));
    return m_fitted->second;
}

void MeetingCurrentCard::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    if (size().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintCard(painter);
    // The glow above repaints the card at its frame rate while a meeting
    // records: the text is laid out and drawn only when it or its look changes.
    const qreal ratio = devicePixelRatioF();
    // At 400 by 104, ratio 2 and light the key reads "400x104-2-0".
    const QString key =
        QStringLiteral("%1x%2-%3-%4").arg(width()).arg(height()).arg(ratio).arg(scheme() == ColorScheme::dark ? 1 : 0);
    if (m_textLayer.isNull() || key != m_textLayerKey) {
        // Sized in device pixels, 800 by 208 for that example; with the ratio set, paintText still
        // works in the widget's own coordinates.
        m_textLayer = QPixmap(size() * ratio);
        m_textLayer.setDevicePixelRatio(ratio);
        m_textLayer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixmap is drawn below.
            QPainter layer(&m_textLayer);
            layer.setRenderHint(QPainter::Antialiasing);
            layer.setRenderHint(QPainter::TextAntialiasing);
            paintText(layer);
        }
        m_textLayerKey = key;
        ++m_textDrawings;
    }
    painter.drawPixmap(0, 0, m_textLayer);
}

void MeetingCurrentCard::paintText(QPainter& painter) const
{
    const ColorScheme colors = scheme();
    const QRect card = cardRect();
    const QColor primary = MeetingStyle::color(MeetingStyle::Color::primaryText, colors);
    const QColor secondary = secondaryTextColor().resolved(colors);
    const QColor accent = MeetingStyle::color(MeetingStyle::Color::liveAccent, colors);

    // Header: the title, then "Happening now" with the dot, kept whole.
    const QFont liveFont = meetingCardLiveLabelFont();
    const QFontMetricsF live(liveFont);
    const qreal labelWidth = std::ceil(live.horizontalAdvance(meetingCardLiveLabel()));
    const qreal headerTop = card.top() + kPaddingY;
    const qreal headerHeightPx = headerHeight();
    const qreal right = card.right() + 1 - kPaddingX;
    painter.setFont(liveFont);
    painter.setPen(accent);
    painter.drawText(QRectF(right - labelWidth, headerTop, labelWidth, headerHeightPx),
                     Qt::AlignVCenter | Qt::AlignLeft, meetingCardLiveLabel());
    const QFont titleFont = meetingCardTitleFont();
    const QFontMetricsF title(titleFont);
    const qreal titleRight = right - labelWidth - 6 - MeetingLivePulse::kDot - 12;
    // On a narrow card the label and dot can take more than the whole row; the title's width then
    // stops at 0 instead of going negative.
    const qreal titleWidth = std::max<qreal>(0, titleRight - (card.left() + kPaddingX));
    painter.setFont(titleFont);
    painter.setPen(primary);
    painter.drawText(QRectF(card.left() + kPaddingX, headerTop, titleWidth, headerHeightPx),
                     Qt::AlignVCenter | Qt::AlignLeft, title.elidedText(m_model.title, Qt::ElideRight, titleWidth));

    // The latest line: the label in the speaker's colour, two spaces, the
    // fitted tail in the secondary colour; at most two lines.
    const QRectF area = lineRect();
    const QString prefix = MeetingLatestLine::speakerPrefix(m_model.speaker);
    const QString text = prefix + shownLine();
    if (text.isEmpty())
        return;
    QTextLayout layout(text, MeetingLatestLine::lineFont());
    QList<QTextLayout::FormatRange> formats;
    // A prefix that is not empty means the speaker holds a value, so reading it below is valid.
    if (!prefix.isEmpty()) {
        QTextCharFormat speaker;
        speaker.setFont(MeetingLatestLine::speakerFont());
        speaker.setForeground(m_model.speakerColor.resolved(colors));
        // For a label of 3 characters the ranges are 0 to 3 for the label, 3 to 5 for the spaces
        // and 5 to the end for the words.
        formats.append({0, int(m_model.speaker->size()), speaker});
        QTextCharFormat gap;
        gap.setForeground(secondary);
        formats.append({int(m_model.speaker->size()), 2, gap});
    }
    QTextCharFormat rest;
    rest.setForeground(secondary);
    formats.append({int(prefix.size()), int(text.size() - prefix.size()), rest});
    layout.setFormats(formats);
    QTextOption option;
    // The same wrap mode latestLineFits measures with; another could break the words at other
    // places and need more lines than it counted.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // Two, like the line count given to fitLatestLine and the room in lineRect; further lines are
    // not laid out.
    for (int count = 0; count < 2; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(area.width());
        line.setPosition({0, y});
        y += line.height();
    }
    layout.endLayout();
    // A last word too long for the area comes back from the fitting anyway, so the drawing is held
    // inside it.
    painter.setClipRect(area);
    layout.draw(&painter, area.topLeft());
}

} // namespace velm
