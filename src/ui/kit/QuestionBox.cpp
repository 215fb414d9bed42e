#include "ui/kit/QuestionBox.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/KitColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace velm {

namespace {

constexpr int kComfortableWidth = 360;
constexpr int kWidestBox = 560;
// Room beside the title for the card's margins.
constexpr int kTitleMargins = 80;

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
    m_shape = new GlassWindowShape(*this, {[this] { return outline(); }, {}, 1, {}});
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->setContentsMargins(24, 20, 24, 18);
        // The box sizes itself to its layout's minimum when shown: a spacer
        // across the grid keeps it wide enough for the title on one line.
        grid->addItem(new QSpacerItem(questionBoxMinimumWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    styleContent();
}

QPainterPath QuestionBox::outline() const
{
    return GlassWindowShape::roundedRect(QRectF(rect()), kCornerRadius);
}

void QuestionBox::styleContent()
{
    const ColorScheme scheme = colorSchemeOf(palette());
    if (auto* title = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(QApplication::font().pointSizeF() * 1.15);
        title->setFont(font);
    }
    for (QAbstractButton* button : buttons()) {
        QPalette colours = button->palette();
        const bool destructive = buttonRole(button) == QMessageBox::DestructiveRole;
        colours.setColor(QPalette::ButtonText,
                         destructive ? destructiveRed(scheme) : palette().color(QPalette::ButtonText));
        button->setPalette(colours);
        // No stock icon, whatever the style gives its standard buttons.
        button->setIcon(QIcon());
    }
}

void QuestionBox::paintEvent(QPaintEvent* event)
{
    QMessageBox::paintEvent(event);
    // The backing is painted under this by the window shape: only the edge here.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    painter.setPen(QPen(forScheme(scheme, blackAt(0.22), whiteAt(0.22)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlassWindowShape::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
}

void QuestionBox::showEvent(QShowEvent* event)
{
    styleContent(); // the caller's buttons came after the constructor
    QMessageBox::showEvent(event);
    // The safe answer the caller made the default takes the keyboard.
    if (QPushButton* answer = defaultButton())
        answer->setFocus(Qt::ActiveWindowFocusReason);
    activateWindow();
    raise();
}

void QuestionBox::changeEvent(QEvent* event)
{
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleContent();
}

QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& message)
{
    return new QuestionBox(title, message, parent);
}

} // namespace velm
