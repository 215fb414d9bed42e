/*
 * Builds and paints a frameless floating panel whose whole content follows from one state value.
 * The constructor creates all widgets once, and setState() then shows, hides and relabels them, so
 * no widget is added or removed later. The explanation and button texts are computed from the
 * stored state on demand. Clicks are only passed on as signals; acting on them and choosing the
 * next state is left to the listener.
 */
#include "ui/accessibility/AccessibilityPermissionPanel.h"

#include "ui/kit/ColorScheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velm {

namespace {
constexpr qreal kPanelCornerRadius = 18;
constexpr qreal kCardCornerRadius = 10;
// Used by both the layout margins and the painted card, so the content keeps its place inside the
// card when this changes.
constexpr int kCardPadding = 10;
constexpr int kIconSize = 26;
} // namespace

AccessibilityPermissionPanel::AccessibilityPermissionPanel(QWidget* parent) : WidgetBase(parent)
{
    // Leaves the area outside the rounded corners see-through; the window then has no background
    // of its own and paintEvent() has to draw all of it.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Velmorandine"));

    m_icon = new QLabel;
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_name = new QLabel(QStringLiteral("Velmorandine"));
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(13);
    nameFont.setWeight(QFont::Medium);
    m_name->setFont(nameFont);
    m_explanation = new QLabel;
    m_explanation->setWordWrap(true);
    QFont hintFont = m_explanation->font();
    hintFont.setPointSizeF(12);
    m_explanation->setFont(hintFont);
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    m_granted = new QLabel(tr("Velmorandine can type into your apps"));
    m_granted->setFont(nameFont);
    m_action = new QPushButton;
    m_action->setDefault(true);
    m_close = new QPushButton(tr("Close"));

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(m_icon);
    header->addWidget(m_name);
    header->addWidget(m_granted);
    header->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_action);
    // The labels and buttons were created without a parent; installing this layout on the panel
    // and nesting the rows in it makes the panel their parent and owner.
    auto* layout = new QVBoxLayout(this);
    // Adds 12 pixels sideways and 10 vertically to the card's inset, so text starts 10 + 12 = 22
    // pixels from the panel's side edge.
    layout->setContentsMargins(kCardPadding + 12, kCardPadding + 10, kCardPadding + 12, kCardPadding + 10);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(m_explanation);
    layout->addLayout(buttons);

    connect(m_action, &QPushButton::clicked, this, &AccessibilityPermissionPanel::actionRequested);
    connect(m_close, &QPushButton::clicked, this, &AccessibilityPermissionPanel::closeRequested);
    setFixedWidth(420);
    // Comes last because setState() touches every widget created above.
    setState(State::turnedOff);
}

QString AccessibilityPermissionPanel::explanationText() const
{
    // There is no default case, so compilers that check enum switches can point out a state added
    // without a text.
    switch (m_state) {
    case State::serviceMissing:
        return tr("This session has no accessibility service, so Velmorandine cannot read the text field you dictate "
                  "into. Install the at-spi2-core package, log out and back in, then check again.");
    case State::turnedOff:
        return tr("Accessibility is turned off for this session. Velmorandine needs it to read the focused text field "
                  "and its menus. Apps started before you turn it on may need a restart.");
    case State::cannotPostEvents:
        return tr("The display server does not let Velmorandine type (the XTEST extension is missing). Use an X11 "
                  "session, then check again.");
    case State::notAnswering: return tr("The accessibility service does not answer. Check again in a moment.");
    case State::granted: return {};
    }
    return {};
}

// Only the turned-off state has something to switch on; in the others the same button asks for a
// new check.
QString AccessibilityPermissionPanel::actionText() const
{
    return m_state == State::turnedOff ? tr("Turn On Accessibility") : tr("Check Again");
}

void AccessibilityPermissionPanel::setState(State state)
{
    // Stored first, because explanationText() and actionText() below read the member, not the
    // argument.
    m_state = state;
    const bool granted = state == State::granted;
    // Looked up on each change, so a window icon set after construction is picked up; without one,
    // the style's computer icon stands in.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                              : QApplication::windowIcon();
    if (granted)
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(kIconSize, kIconSize));
    else
        m_icon->setPixmap(appIcon.pixmap(kIconSize, kIconSize));
    m_name->setVisible(!granted);
    // Shares the header row with the name label, and exactly one of the two is visible.
    m_granted->setVisible(granted);
    m_explanation->setVisible(!granted);
    m_explanation->setText(explanationText());
    m_action->setVisible(!granted);
    m_close->setVisible(!granted);
    m_action->setText(actionText());
    // The confirmation lets clicks pass, as nothing is left to do.
    setAttribute(Qt::WA_TransparentForMouseEvents, granted);
    // Hidden widgets take no room in the layout, so the height follows the state, while the fixed
    // width stays at 420.
    adjustSize();
    update();
}

// Paints from back to front: panel fill and border, then card shadow, card fill and card border.
// The child widgets draw themselves on top.
void AccessibilityPermissionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;

    // A one-pixel pen is centred on its path, so the half-pixel inset makes the line cover whole
    // pixels: at width 420 the path runs from 0.5 to 419.5. Without it the outer half would be cut
    // off.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath panelPath;
    panelPath.addRoundedRect(panel, kPanelCornerRadius, kPanelCornerRadius);
    painter.fillPath(panelPath, palette().window());
    QColor border = palette().windowText().color();
    border.setAlphaF(dark ? 0.14 : 0.1);
    painter.setPen(QPen(border, 1));
    painter.drawPath(panelPath);

    const QRectF card = QRectF(rect()).adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, kCardCornerRadius, kCardCornerRadius);
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(dark ? 0.4 : 0.12);
    // Drawn before the card and one pixel lower, so the card covers all but a thin line along its
    // bottom edge.
    painter.fillPath(cardPath.translated(0, 1), shadow);
    painter.fillPath(cardPath, dark ? QColor::fromRgbF(0.23, 0.23, 0.23) : QColor(Qt::white));
    QColor cardBorder = palette().windowText().color();
    cardBorder.setAlphaF(dark ? 0.08 : 0.06);
    painter.setPen(QPen(cardBorder, 1));
    painter.drawPath(cardPath);
}

} // namespace velm
