/*
 * Paints what's-new items as cards stacked under a heading and turns a click into the item's
 * action. A card fixes its date text in the constructor; the minimum width, the date rectangle and
 * the title column are all measured from that one string, so layout and painting agree. Enter and
 * leave events start one shared animation, whose ticks write the hover amount that painting reads.
 * The section passes its tab callback on to the cards, and a static factory builds such a callback
 * for a host that has to request the settings window itself.
 */
#include "ui/dialogs/WhatsNewSection.h"

#include "ui/content/IntelligenceLogo.h"
#include "ui/dialogs/WhatsNewDateText.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/TimingCurves.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velm {

namespace {

constexpr int kPaddingH = 10;
constexpr int kPaddingV = 8;
constexpr int kLogoSize = 14;
constexpr int kLogoSpacing = 8;

// Asked at each paint instead of being stored, so a card repainted after a palette change takes
// the new colours.
bool isDarkCard(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

} // namespace

WhatsNewWideCard::WhatsNewWideCard(WhatsNewItem item, SelectTab selectTab, QString languageCode, QWidget* parent)
    : WidgetBase(parent), m_item(std::move(item)), m_selectTab(std::move(selectTab)),
      m_hoverAnimation(new QVariantAnimation(this))
{
    // Must come before the format call below, which uses the code as it then stands.
    if (languageCode.isEmpty())
        languageCode = WhatsNewDateText::preferredLanguageCode();
    m_dateText = WhatsNewDateText::format(m_item.date, languageCode);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* logo = new IntelligenceLogo(m_item.provider, 3.9, false, false, 0.75, this);
    logo->setGeometry(kPaddingH, kPaddingV, kLogoSize, kLogoSize);
    // Mouse events over the logo go straight to the card, so a click there counts whatever the
    // logo does with its own events.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hoverAnimation->setDuration(100);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    // The animation is the sole writer of the hover amount; each tick stores it and asks for a
    // repaint.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toReal();
        update();
    });
}

QFont WhatsNewWideCard::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    return font;
}

QFont WhatsNewWideCard::smallFont() const
{
    QFont font = this->font();
    font.setPixelSize(9);
    return font;
}

QSize WhatsNewWideCard::sizeHint() const
{
    // Title line, a gap of 2 and the small line, plus padding above and below. Line heights of 14
    // and 11 give 27 + 16 = 43; smaller fonts stop at 42. The gap must match the one used in
    // painting.
    const int textHeight = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(smallFont()).height();
    return {320, std::max(42, textHeight + 2 * kPaddingV)};
}

QSize WhatsNewWideCard::minimumSizeHint() const
{
    // The narrowest width at which the date still fits, with nothing left for the title. A date 80
    // wide needs 20 + 14 + 8 + 8 + 80 = 130.
    const int dateWidth = QFontMetrics(smallFont()).horizontalAdvance(m_dateText);
    return {kPaddingH * 2 + kLogoSize + kLogoSpacing + kMinimumGap + dateWidth, sizeHint().height()};
}

QRect WhatsNewWideCard::dateRect() const
{
    const QFontMetrics metrics(smallFont());
    const int width = metrics.horizontalAdvance(m_dateText);
    // Flush with the right padding and computed from the current width, so a resize needs no
    // stored geometry. At width 320 a date 80 wide starts at 230.
    return {this->width() - kPaddingH - width, kPaddingV, width, metrics.height()};
}

QRect WhatsNewWideCard::textColumnRect() const
{
    const int left = kPaddingH + kLogoSize + kLogoSpacing;
    const int right = dateRect().left() - kMinimumGap;
    // Continuing that example, the column runs from 32 to 222 and is 190 wide. On a card narrower
    // than its minimum the difference would turn negative, hence the floor of 0.
    return {left, kPaddingV, std::max(0, right - left), height() - 2 * kPaddingV};
}

void WhatsNewWideCard::paintEvent(QPaintEvent*)
{
    const bool dark = isDarkCard(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs from 0.04 at rest to 0.08 under the pointer; halfway through the fade it is 0.06.
    const qreal tint = 0.04 + 0.04 * m_hover;
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kCornerRadius), dark ? whiteAt(tint) : blackAt(tint));

    const QRect column = textColumnRect();
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics smallMetrics(smallFont());
    painter.setFont(titleFont());
    painter.setPen(dark ? whiteAt(0.85) : blackAt(0.85));
    // Eliding to the column width keeps a long title out of the gap before the date; the
    // description below is cut the same way.
    painter.drawText(QRect(column.left(), column.top(), column.width(), titleMetrics.height()),
                     Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_item.title, Qt::ElideRight, column.width()));
    painter.setFont(smallFont());
    // The description and the date are read too: 4.5:1 on the card.
    const QColor secondary = readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light);
    painter.setPen(secondary);
    painter.drawText(
        QRect(column.left(), column.top() + titleMetrics.height() + 2, column.width(), smallMetrics.height()),
        Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
        smallMetrics.elidedText(m_item.description, Qt::ElideRight, column.width()));
    painter.setPen(secondary);
    painter.drawText(dateRect(), Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine, m_dateText);
}

void WhatsNewWideCard::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    m_hoverAnimation->stop();
    // Starts from the current amount, not from 0, so a pointer that returns during the fade-out
    // causes no jump. The flag above flips at once while the tint follows over 100 ms.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(1.0);
    m_hoverAnimation->start();
    QWidget::enterEvent(event);
}

void WhatsNewWideCard::leaveEvent(QEvent* event)
{
    m_hovering = false;
    m_hoverAnimation->stop();
    // Leaving at 0.4 fades from 0.4 down to 0, still over the full duration.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(0.0);
    m_hoverAnimation->start();
    QWidget::leaveEvent(event);
}

void WhatsNewWideCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void WhatsNewWideCard::activate()
{
    // The web address wins: an item with both an address and a tab opens just the address.
    if (m_item.actionURL) {
        QDesktopServices::openUrl(*m_item.actionURL);
        return;
    }
    // The callback may be empty; calling an empty std::function would throw.
    if (m_item.actionTab && m_selectTab)
        m_selectTab(*m_item.actionTab);
}

WhatsNewSection::WhatsNewSection(WhatsNewWideCard::SelectTab selectTab, QList<WhatsNewItem> items, QString languageCode,
                                 QWidget* parent)
    : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(tr("What's new"), this);
    // Keeps a translated heading from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    heading->setFont(font);
    column->addWidget(heading);
    for (const WhatsNewItem& item : items) {
        // Each card gets its own copy of the callback. The section owns the cards as their parent,
        // so the list holds plain pointers that must not be deleted through it.
        auto* card = new WhatsNewWideCard(item, selectTab, languageCode, this);
        m_cards.append(card);
        column->addWidget(card);
    }
}

WhatsNewWideCard::SelectTab WhatsNewSection::openingSettingsPage(NotificationCenter& bus,
                                                                 std::function<void(const QString&)> setPendingTab)
{
    // The bus is held by reference and must outlive the returned callback and its copies in the
    // cards.
    return [&bus, setPendingTab = std::move(setPendingTab)](const QString& tab) {
        // Stored before the post, so a handler that runs at once already finds the page. Without a
        // setter the window is still requested.
        if (setPendingTab)
            setPendingTab(tab);
        bus.post(QString(notifications::openSettingsWindow));
    };
}

} // namespace velm
