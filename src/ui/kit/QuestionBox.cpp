#include "ui/kit/QuestionBox.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PanelStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace velm {

namespace {

constexpr int kComfortableWidth = 360;
constexpr int kWidestBox = 560;
// Room beside the title for the card's margins.
constexpr int kTitleMargins = 80;
// The card's own padding, the same at both sides.
constexpr QMargins kCardPadding(24, 20, 24, 18);
// The shadow's room around the card, drawn only where a compositor shows it.
constexpr QMargins kShadowRoom(16, 10, 16, 22);
constexpr qreal kShadowBlur = 8;
constexpr qreal kShadowOffset = 6;

// The style's push buttons are nearly square at the corners.
constexpr qreal kButtonCornerRadius = 4;

constexpr const char* kDestructiveProperty = "velmDestructiveAnswer";

/// The kit's raised card, set apart from the window under it.
QColor cardSurface(ColorScheme scheme)
{
    return forScheme(scheme, QColor(0xF5, 0xF5, 0xF5), QColor(0x29, 0x2A, 0x2B));
}

} // namespace

int questionBoxMinimumWidth(const QString& title)
{
    // The title is drawn bold and a little larger than the body text.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title) + kTitleMargins;
    return std::clamp(titleWidth, kComfortableWidth, kWidestBox);
}

QuestionBox::QuestionBox(const QString& title, const QString& message, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, parent)
{
    setObjectName(QStringLiteral("QuestionBox"));
    setTextFormat(Qt::PlainText);
    setInformativeText(message);
    setWindowModality(Qt::WindowModal);
    // After the modality, which sets the box's own flags again. Framed, a
    // window manager adds buttons of its own (openbox its minimise and
    // maximise whatever the hints say): the card is drawn here instead.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_shape = new GlassWindowShape(
        *this, {[this] { return outline(); }, [this] { return cardSurface(colorSchemeOf(palette())); }, 1, {}});
    connect(m_shape, &GlassWindowShape::opaqueChanged, this, [this] {
        placeCard();
        if (isVisible())
            adjustSize();
    });
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // The box sizes itself to its layout's minimum when shown: a spacer
        // across the grid keeps it wide enough for the title on one line.
        grid->addItem(new QSpacerItem(questionBoxMinimumWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    placeCard();
    styleContent();
}

QMargins QuestionBox::shadowRoom() const
{
    return m_shape && !m_shape->isOpaque() ? kShadowRoom : QMargins();
}

QRectF QuestionBox::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom()));
}

void QuestionBox::placeCard()
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->setContentsMargins(kCardPadding + shadowRoom());
    m_shape->reshape();
    update();
}

QPainterPath QuestionBox::outline() const
{
    return GlassWindowShape::roundedRect(cardRect(), kCornerRadius);
}

void QuestionBox::styleContent()
{
    if (auto* title = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(QApplication::font().pointSizeF() * 1.15);
        title->setFont(font);
    }
    for (QAbstractButton* button : buttons()) {
        QPalette colours = button->palette();
        const bool destructive =
            buttonRole(button) == QMessageBox::DestructiveRole || button->property(kDestructiveProperty).toBool();
        // The red of the face it is drawn on: a palette can pair a dark
        // window with light buttons.
        const ColorScheme face =
            palette().color(QPalette::Button).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
        colours.setColor(QPalette::ButtonText,
                         destructive ? destructiveRed(face) : palette().color(QPalette::ButtonText));
        button->setPalette(colours);
        // No stock icon, whatever the style gives its standard buttons.
        button->setIcon(QIcon());
        // What Return and Space will press is the one button drawn as the
        // default: the focused one takes that look as it takes the focus,
        // and the ring shows where Tab put the keyboard.
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(true);
        KitFocusRing::attach(button, kButtonCornerRadius);
    }
    // No icon: the indent Qt keeps where an icon would stand (a spacer
    // before the text's column) would push the text in from the left
    // further than from the right.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid || m_textPlaced)
        return;
    m_textPlaced = true;
    for (int i = grid->count() - 1; i >= 0; --i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem* item = grid->itemAt(i);
        if (item->spacerItem() && column == 0 && row == 0)
            delete grid->takeAt(i);
    }
    const int columns = std::max(2, grid->columnCount());
    int row = 0;
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* text = findChild<QLabel*>(QLatin1String(name)); text && grid->indexOf(text) >= 0) {
            grid->removeWidget(text);
            grid->addWidget(text, row++, 0, 1, columns);
        }
    }
}

void QuestionBox::paintEvent(QPaintEvent* event)
{
    QMessageBox::paintEvent(event);
    // The backing is painted under this by the window shape: the shadow
    // around the card (with a compositor) and the edge here.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF card = cardRect();
    if (!shadowRoom().isNull()) {
        painter.save();
        QPainterPath around;
        around.addRect(QRectF(rect()));
        painter.setClipPath(around.subtracted(outline()));
        paintSoftShadow(painter, card, kCornerRadius, kShadowBlur, QPointF(0, kShadowOffset),
                        forScheme(scheme, blackAt(0.22), blackAt(0.45)));
        painter.restore();
    }
    painter.setPen(QPen(forScheme(scheme, blackAt(0.22), whiteAt(0.22)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlassWindowShape::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
}

void QuestionBox::showEvent(QShowEvent* event)
{
    styleContent(); // the caller's buttons came after the constructor
    QMessageBox::showEvent(event);
    // Where the box was put over its window. A window manager that frames
    // the box after it maps may report it at its frame's corner, (0, 0):
    // the box is put back, so what it says of its place (to a screen reader
    // too) is where it is.
    m_placedAt = pos();
    m_replacements = 0;
    if (QWindow* window = windowHandle(); window && !m_followsWindow) {
        m_followsWindow = true;
        connect(window, &QWindow::xChanged, this, &QuestionBox::keepPlace);
        connect(window, &QWindow::yChanged, this, &QuestionBox::keepPlace);
    }
    // The safe answer the caller made the default takes the keyboard.
    if (QPushButton* answer = defaultButton())
        answer->setFocus(Qt::ActiveWindowFocusReason);
    activateWindow();
    raise();
}

void QuestionBox::moveEvent(QMoveEvent* event)
{
    QMessageBox::moveEvent(event);
    keepPlace();
}

void QuestionBox::keepPlace()
{
    constexpr int kMostReplacements = 4;
    const auto shownAt = [this] { return windowHandle() ? windowHandle()->position() : pos(); };
    if (!isVisible() || !m_placedAt || shownAt() == *m_placedAt || m_replacements >= kMostReplacements)
        return;
    ++m_replacements;
    QTimer::singleShot(0, this, [this, shownAt] {
        if (isVisible() && m_placedAt && shownAt() != *m_placedAt)
            windowHandle() ? windowHandle()->setPosition(*m_placedAt) : move(*m_placedAt);
    });
}

void QuestionBox::changeEvent(QEvent* event)
{
    QMessageBox::changeEvent(event);
    // Activated, the box has been framed and placed: its place is known.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        keepPlace();
    if (event->type() == QEvent::PaletteChange)
        styleContent();
}

void markDestructive(QAbstractButton* button)
{
    button->setProperty(kDestructiveProperty, true);
}

QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& message)
{
    return new QuestionBox(title, message, parent);
}

QMessageBox* askBeforeDestroying(QWidget* parent, const QString& title, const QString& message, const QString& action,
                                 std::function<void()> onConfirm, QMessageBox::ButtonRole role)
{
    QMessageBox* box = makeQuestionBox(parent, title, message);
    // A button of our own: the stock Cancel carries the style's red cross.
    QPushButton* cancel = box->addButton(QCoreApplication::translate("QuestionBox", "Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = box->addButton(action, role);
    markDestructive(confirm);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* button) {
                         if (button == confirm && onConfirm)
                             onConfirm();
                     });
    box->open();
    return box;
}

} // namespace velm
