#include "ui/windows/FloatingPanel.h"

#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/windows/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

QList<ScreenArea> screenAreas()
{
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

} // namespace

FloatingPanel::FloatingPanel(WindowContentProvider* content, std::optional<QPoint> origin, std::optional<QSize> size,
                             double cornerRadius, QWidget* parent)
    : WidgetBase(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_cornerRadius(cornerRadius)
{
    // Without a compositing manager the see-through corners would show black:
    // the panel is then opaque and cut to its rounded outline instead.
    m_shape = new GlassWindowShape(
        *this, {[this] { return GlassWindowShape::roundedRect(QRectF(rect()), m_cornerRadius); }, {}, 0});
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The owner sizes the window (its width follows an agent's message, its
    // height the content): the content's own size never holds it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (content) {
        m_contentView = content->createContent(this);
        if (m_contentView) {
            layout->addWidget(m_contentView);
            m_contentView->installEventFilter(this);
        }
    }
    const QRect frame(origin.value_or(kDefaultOrigin), size.value_or(kDefaultSize));
    setGeometry(frame);
    const QList<ScreenArea> screens = screenAreas();
    if ((!origin || WindowPlacement::isFrameOffScreen(frame, screens)) && QGuiApplication::primaryScreen()) {
        QRect centred = frame;
        centred.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
        move(centred.topLeft());
    }
    followContentHeight();
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contentView && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        followContentHeight();
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::followContentHeight()
{
    if (!m_contentView)
        return;
    const QSize hint = m_contentView->sizeHint();
    const int height = std::max(hint.isValid() ? hint.height() : 0, m_contentView->minimumHeight());
    if (height <= 0 || height == this->height())
        return;
    resize(width(), height);
    const QList<ScreenArea> screens = screenAreas();
    if (WindowPlacement::isFrameOffScreen(geometry(), screens) && !screens.isEmpty())
        move(WindowPlacement::keepOnScreen(geometry(), screens));
}

void FloatingPanel::present(bool activate)
{
    if (activate) {
        // Asked to take the keyboard: accept the focus this time.
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    show();
    raise();
    if (activate)
        activateWindow();
}

void FloatingPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showOnAllWorkspaces(*this);
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    // The plate under the content; cut to the rounded outline below when no
    // compositor draws the see-through corners.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, palette().window());
}

void FloatingPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

} // namespace velm
