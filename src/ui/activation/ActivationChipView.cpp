/*
 * Builds the chip for one chosen item and paints the plate behind it. The constructor picks the
 * icon by the item's kind and lines up icon, label and remove button. A click on the button emits
 * removeRequested with the stored item and leaves the chip in place, so removal is up to the
 * receiver.
 */
#include "ui/activation/ActivationChipView.h"

#include "ui/activation/ActivationWebsiteIcon.h"
#include "ui/content/InstalledAppIcon.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The chip's remove button: a filled cross in a circle at 25 % of the text colour.
class ChipRemoveButton final : public ButtonBase {
public:
    explicit ChipRemoveButton(QWidget* parent) : ButtonBase(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.25);
        // The 14-point cross leaves one point free on each side of the 16-point button.
        SymbolIcons::paint(painter, QRectF(1, 1, 14, 14), QStringLiteral("xmark.circle.fill"), ink);
    }
};

} // namespace

ActivationChipView::ActivationChipView(ActivationItem item, const QString& displayName, InstalledAppIconIndex& icons,
                                       FaviconFetcher* favicons, QWidget* parent)
    : WidgetBase(parent), m_item(std::move(item))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 4, 5);
    row->setSpacing(6);
    if (m_item.kind == ActivationItem::Kind::app) {
        auto* icon = new InstalledAppIcon(icons, m_item.text, this);
        icon->setFixedSize(19, 19);
        m_icon = icon;
    } else {
        m_icon = new ActivationWebsiteIcon(favicons, m_item.text, 19, this);
    }
    row->addWidget(m_icon);
    m_label = new QLabel(displayName, this);
    // A name that contains markup is shown as it stands; the label's automatic format could render
    // it as rich text.
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(13);
    m_label->setFont(font);
    row->addWidget(m_label);
    m_remove = new ChipRemoveButton(this);
    m_remove->setToolTip(tr("Remove"));
    // The button shows just a symbol, so the name of the item is what tells several remove buttons
    // apart for a screen reader.
    m_remove->setAccessibleName(tr("Remove %1").arg(displayName));
    row->addWidget(m_remove);
    setAccessibleName(displayName);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_item); });
}

QString ActivationChipView::displayName() const
{
    // The label holds the only copy of the name.
    return m_label->text();
}

void ActivationChipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    // Inset by half the pen width: an outline centred on 0.5 covers 0 to 1, while one centred on
    // the edge would lose its outer half.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(plate, 8);
    painter.fillPath(shape, forScheme(scheme, blackAt(0.08), QColor(0x23, 0x23, 0x23)));
    painter.setPen(QPen(forScheme(scheme, blackAt(0.08), whiteAt(0.08)), 1));
    painter.drawPath(shape);
}

} // namespace velm
