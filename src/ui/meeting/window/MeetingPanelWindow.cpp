#include "ui/meeting/window/MeetingPanelWindow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowEdgeGrip.h"
#include "ui/meeting/window/MeetingWindowPlacement.h"
#include "ui/windows/NormalWindow.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

QList<ScreenArea> systemScreens()
{
    QList<ScreenArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

constexpr std::array<Qt::Edges, 8> kGripEdges{
    Qt::LeftEdge,
    Qt::RightEdge,
    Qt::TopEdge,
    Qt::BottomEdge,
    Qt::TopEdge | Qt::LeftEdge,
    Qt::TopEdge | Qt::RightEdge,
    Qt::BottomEdge | Qt::LeftEdge,
    Qt::BottomEdge | Qt::RightEdge,
};

} // namespace

MeetingPanelWindow::MeetingPanelWindow(Options options, QWidget* parent)
    : WidgetBase(parent, Qt::Window | Qt::FramelessWindowHint), m_options(std::move(options))
{
    // Kept for the next show: the controllers own it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    setWindowTitle(m_options.title);
    // The see-through corners need a compositing manager; without one the
    // window is opaque (the meeting surface under the tint) and cut to its
    // rounded outline. With one, the surface backs the tint enough that the
    // desktop behind never makes the notes hard to read: with the tint over
    // it, what lies behind is all but hidden, and counts as covered.
    m_shape = new GlassWindowShape(
        *this,
        {[this] { return outline(); },
         [this] { return MeetingStyle::color(MeetingStyle::Color::surface, colorSchemeOf(palette())); },
         0.85,
         {},
         true},
        m_options.compositor);
    for (std::size_t i = 0; i < kGripEdges.size(); ++i)
        m_grips[i] = new MeetingWindowEdgeGrip(kGripEdges[i], this);
    placeInitially();
    layOutChrome();
}

MeetingPanelWindow::~MeetingPanelWindow() = default;

QString MeetingPanelWindow::frameDefaultsKey(const QString& name)
{
    return QStringLiteral("windowFrames/") + name;
}

QList<ScreenArea> MeetingPanelWindow::screens() const
{
    return m_options.screens ? m_options.screens() : systemScreens();
}

void MeetingPanelWindow::placeInitially()
{
    const QList<ScreenArea> areas = screens();
    if (m_options.defaults && !m_options.autosaveName.isEmpty()) {
        const QString key = frameDefaultsKey(m_options.autosaveName);
        // Only a saved frame is restored; a missing key leaves the first placement.
        if (m_options.defaults->contains(key)) {
            if (const auto saved = MeetingWindowPlacement::parseFrame(m_options.defaults->stringValue(key))) {
                m_restoring = true;
                setGeometry(MeetingWindowPlacement::fitOnScreens(*saved, areas, kMinimumSize));
                m_restoring = false;
                m_restored = true;
                return;
            }
        }
    }
    const QPoint pointer = m_options.pointer ? m_options.pointer() : QCursor::pos();
    if (const auto origin = MeetingWindowPlacement::originOnPointerScreen(pointer, areas, size()))
        move(*origin);
}

void MeetingPanelWindow::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    layOutChrome();
}

bool MeetingPanelWindow::isOpaque() const
{
    return m_shape->isOpaque();
}

QPainterPath MeetingPanelWindow::outline() const
{
    return GlassWindowShape::roundedRect(QRectF(rect()), kCornerRadius);
}

void MeetingPanelWindow::layOutChrome()
{
    if (m_content) {
        m_content->setGeometry(rect());
        // The content's own fills (bars, columns) are square: cut them to the
        // rounded plate, so all four corners are round with a compositor too.
        m_content->setMask(m_shape->shapeRegion());
    }
    const int t = kGripThickness;
    const int w = width();
    const int h = height();
    const std::array<QRect, 8> frames{
        QRect(0, t, t, h - 2 * t), QRect(w - t, t, t, h - 2 * t),
        QRect(t, 0, w - 2 * t, t), QRect(t, h - t, w - 2 * t, t),
        QRect(0, 0, t, t),         QRect(w - t, 0, t, t),
        QRect(0, h - t, t, t),     QRect(w - t, h - t, t, t),
    };
    for (std::size_t i = 0; i < m_grips.size(); ++i) {
        m_grips[i]->setGeometry(frames[i]);
        m_grips[i]->raise();
    }
}

void MeetingPanelWindow::present()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    // A meeting started from a detection toast must not take the keyboard
    // from the call the user is in.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        activateWindow();
    // A window hidden while it had the focus, where the window manager left
    // the focus on it, comes back with the focus but no activation event:
    // the widgets are told themselves. Newer Qt deprecates the setter in
    // favour of activateWindow(), but that only asks the window manager, which
    // sends nothing for a window it already focuses: the setter stays.
    if (windowHandle() && QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
}

void MeetingPanelWindow::activate()
{
    present();
    activateWindow();
    // Asked as a pager would, which focus-stealing prevention lets through.
    requestActivation(*this);
}

void MeetingPanelWindow::deminiaturize()
{
    showNormal();
    raise();
    activateWindow();
    requestActivation(*this);
}

void MeetingPanelWindow::closeDirectly()
{
    m_closingDirectly = true;
    close();
    m_closingDirectly = false;
}

void MeetingPanelWindow::clearFocus()
{
    // After the current event, so that a widget focused while showing lets go
    // too. The keyboard is not left nowhere: it goes to the first control
    // that is no text field.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self)
            return;
        if (self->focusWidget())
            self->focusWidget()->clearFocus();
        focusFirstControl(*self);
    });
}

bool MeetingPanelWindow::focusFirstControl(QWidget& window)
{
    const auto takesText = [](const QWidget* w) {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
               qobject_cast<const QPlainTextEdit*>(w) || w->testAttribute(Qt::WA_InputMethodEnabled);
    };
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        if (w->window() == &window && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && !takesText(w)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return true;
        }
    }
    return false;
}

void MeetingPanelWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor tint = MeetingStyle::color(MeetingStyle::Color::windowTint, colorSchemeOf(palette()));
    // Clear of the corners the plate is a plain fill, as the outline draws
    // it there: a small repaint (a level meter, the clock) need not trace
    // the whole outline.
    const int corner = int(std::ceil(kCornerRadius));
    const QRect across = rect().adjusted(0, corner, 0, -corner);
    const QRect down = rect().adjusted(corner, 0, -corner, 0);
    const QRegion& dirty = event->region();
    if (std::all_of(dirty.begin(), dirty.end(),
                    [&](const QRect& part) { return across.contains(part) || down.contains(part); })) {
        for (const QRect& part : dirty)
            painter.fillRect(part, tint);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), tint);
}

void MeetingPanelWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutChrome();
    saveFrame();
}

void MeetingPanelWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void MeetingPanelWindow::saveFrame()
{
    if (m_restoring || !isVisible() || isMinimized() || !m_options.defaults || m_options.autosaveName.isEmpty())
        return;
    m_options.defaults->setValue(frameDefaultsKey(m_options.autosaveName),
                                 MeetingWindowPlacement::formatFrame(geometry()));
}

void MeetingPanelWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closingDirectly && m_delegate && !m_delegate->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_delegate)
        m_delegate->windowWillClose();
}

void MeetingPanelWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (!m_delegate)
        return;
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_delegate->windowDidBecomeKey();
        else
            m_delegate->windowDidResignKey();
    } else if (event->type() == QEvent::WindowStateChange) {
        const bool minimized = isMinimized();
        if (minimized == m_wasMinimized)
            return;
        m_wasMinimized = minimized;
        if (minimized)
            m_delegate->windowDidMiniaturize();
        else
            m_delegate->windowDidDeminiaturize();
    }
}

} // namespace velm
