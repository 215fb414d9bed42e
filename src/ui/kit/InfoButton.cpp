#include "ui/kit/InfoButton.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

InfoButton::InfoButton(const QString& text, std::optional<int> width, std::optional<InfoButtonAction> action,
                       QWidget* parent)
    : QAbstractButton(parent), m_text(text), m_width(width), m_action(std::move(action))
{
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A screen reader says the name at every stop: a paragraph is read as
    // the description, after a short name.
    const QString plain = text.simplified();
    const bool brief = plain.size() <= kBriefNameLength && !plain.contains(QLatin1String(". "));
    setAccessibleName(brief ? plain : tr("Help"));
    if (!brief)
        setAccessibleDescription(plain);
    connect(this, &QAbstractButton::clicked, this, &InfoButton::toggle);
}

InfoButton* InfoButton::questionMark(const QString& text, QWidget* parent)
{
    auto* button = new InfoButton(text, 300, std::nullopt, parent);
    button->m_symbol = QStringLiteral("questionmark.circle");
    button->m_questionMark = true;
    return button;
}

void InfoButton::toggle()
{
    if (isInfoDisplayed()) {
        m_popover->close();
        return;
    }
    open();
}

void InfoButton::open()
{
    auto* popover = new QWidget(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* stack = new QVBoxLayout(popover);
    const int padding = m_questionMark ? 16 : 10; // the standard padding twice, or 10
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);
    auto* label = new QLabel(m_text, popover);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    stack->addWidget(label);
    if (m_action) {
        auto* link = new QPushButton(m_action->title, popover);
        link->setFlat(true);
        KitFocusRing::attach(link, 4);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; }"));
        const std::function<void()> perform = m_action->perform;
        connect(link, &QPushButton::clicked, popover, [popover, perform] {
            popover->close(); // first close, then the action
            if (perform)
                perform();
        });
        stack->addWidget(link, 0, Qt::AlignLeft);
    }
    if (m_width)
        popover->setFixedWidth(*m_width);
    popover->adjustSize();
    // Beside the button's trailing edge, vertically centred on it.
    const QPoint anchor = mapToGlobal(QPoint(width() + 4, height() / 2));
    popover->move(anchor.x(), anchor.y() - popover->height() / 2);
    m_popover = popover;
    popover->show();
}

void InfoButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color =
        m_questionMark ? palette().color(QPalette::WindowText) : palette().color(QPalette::PlaceholderText);
    SymbolIcons::paint(p, QRectF(rect()), m_symbol, color);
}

} // namespace velm
