/*
 * Lays out a fixed-width sheet page around an activation component handed in by the caller: a
 * header with a back button and title, a hairline, then the padded component. The back button
 * closes whichever side sheet encloses the page, so the page holds no pointer to it.
 */
#include "ui/modes/ActivationSideSheetContent.h"

#include "ui/activation/AppActivationComponent.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/SymbolIcons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The sheet's back chevron; the whole 44-point square takes clicks.
class BackChevronButton final : public ButtonBase {
public:
    explicit BackChevronButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Centred in the button: 15 points of margin, 14 of chevron and 15 again make 44.
        SymbolIcons::paint(painter, QRectF(15, 15, 14, 14), QStringLiteral("chevron.left"),
                           palette().color(QPalette::WindowText));
    }
};

} // namespace

ActivationSideSheetContent::ActivationSideSheetContent(AppActivationComponent* component, QWidget* parent)
    : WidgetBase(parent), m_component(component)
{
    setObjectName(QStringLiteral("ActivationSideSheetContent"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_back = new BackChevronButton(this);
    m_back->setAccessibleName(tr("Back"));
    m_back->setToolTip(tr("Back"));
    header->addWidget(m_back);
    header->addStretch(1);
    auto* title = new QLabel(tr("Activate for apps"), this);
    QFont headline = title->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch(1);
    // Matches the width of the back button, so the equal stretches centre the title on the whole
    // sheet.
    header->addSpacing(44);
    column->addLayout(header);

    // Just reserves the line's place in the column; paintEvent draws the line at its geometry.
    m_separator = new QWidget(this);
    m_separator->setFixedHeight(1);
    column->addSpacing(2);
    column->addWidget(m_separator);

    // Makes the page the component's parent, so the component is deleted with it; it must not be
    // null.
    component->setParent(this);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(16, 16, 16, 16);
    padded->addWidget(component);
    column->addLayout(padded);
    // Takes up the spare height, keeping the content at the top.
    column->addStretch(1);

    connect(m_back, &QAbstractButton::clicked, this, [this] { SideSheet::dismissEnclosing(this); });
}

void ActivationSideSheetContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Read from the palette at each paint, so the line follows a change of colour scheme.
    const QColor line = forScheme(colorSchemeOf(palette()), blackAt(0.1), whiteAt(0.1));
    painter.fillRect(m_separator->geometry(), line);
}

} // namespace velm
