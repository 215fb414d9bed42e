/*
 * Lays out the sheet's title row and forwards clicks on its custom-painted back button as
 * backRequested(). The header only reports the click; closing the sheet is up to whoever is
 * connected.
 */
#include "ui/vocabulary/SheetHeader.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// Paints only the chevron, with its colour picked from the palette at each paint, so a scheme
// change needs no stored state.
class BackButton final : public ButtonBase {
public:
    explicit BackButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QObject::tr("Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = forScheme(colorSchemeOf(palette()), blackAt(0.85), whiteAt(0.85));
        // 15 + 14 + 15 = 44 centres the symbol in the fixed square; change these together with the
        // size.
        SymbolIcons::paint(painter, QRectF(15, 15, 14, 14), QStringLiteral("chevron.left"), color);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

SheetHeader::SheetHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : WidgetBase(parent), m_back(new BackButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_back);
    row->addStretch(1);
    auto* label = new QLabel(title, this);
    QFont headline = label->font();
    headline.setPointSizeF(13);
    headline.setWeight(QFont::DemiBold);
    label->setFont(headline);
    label->setObjectName(QStringLiteral("sheetTitle"));
    row->addWidget(label);
    row->addStretch(1);
    if (trailing) {
        // Reparenting hands ownership to the header, which deletes the widget with itself; callers
        // may pass a parentless one.
        trailing->setParent(this);
        row->addWidget(trailing);
    } else {
        row->addSpacing(44);
    }
    connect(m_back, &QAbstractButton::clicked, this, &SheetHeader::backRequested);
}

} // namespace velm
