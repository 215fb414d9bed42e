/*
 * Lays out a row of round title-bar buttons and applies their clicks to the window that contains
 * them. setKinds() builds one child button per kind and connects it to act(). The buttons keep no
 * hover or activity state of their own but read it from the group while painting, so the group has
 * to repaint them all when that state changes. For changes of the window itself it listens through
 * an event filter, which watchWindow() moves along when the group lands in another window.
 */
#include "ui/kit/NativeWindowButtons.h"

#include "ui/kit/KitFocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

QStyle::StandardPixmap pixmapFor(NativeWindowButtons::Kind kind, bool maximized)
{
    switch (kind) {
    case NativeWindowButtons::Kind::close: return QStyle::SP_TitleBarCloseButton;
    case NativeWindowButtons::Kind::minimize: return QStyle::SP_TitleBarMinButton;
    case NativeWindowButtons::Kind::zoom:
        // A maximized window gets the restore glyph, matching what act() will do on the next
        // click.
        return maximized ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
    }
    return QStyle::SP_TitleBarCloseButton;
}

QString nameFor(NativeWindowButtons::Kind kind)
{
    switch (kind) {
    case NativeWindowButtons::Kind::close: return QApplication::translate("NativeWindowButtons", "Close");
    case NativeWindowButtons::Kind::minimize: return QApplication::translate("NativeWindowButtons", "Minimize");
    case NativeWindowButtons::Kind::zoom: return QApplication::translate("NativeWindowButtons", "Maximize");
    }
    return {};
}

/// One round button; the group decides whether its glyph shows.
class WindowButton : public ButtonBase {
public:
    // The group is also the parent widget and deletes the button, which keeps the m_group
    // reference valid for the button's life.
    WindowButton(NativeWindowButtons::Kind kind, NativeWindowButtons& group)
        : ButtonBase(&group), m_kind(kind), m_group(group)
    {
        setAccessibleName(nameFor(kind));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(width(), height());
        // The disc is the largest centred circle, inset by half a pixel so that its smooth edge is
        // not clipped. A 14 × 20 button has side 14 and a 13 × 13 circle at (0.5, 3.5).
        const QRectF circle((width() - side) / 2.0 + 0.5, (height() - side) / 2.0 + 0.5, side - 1, side - 1);
        // Quiet discs in the text colour; fainter while the window is inactive.
        const bool active = m_group.isWindowActive() || m_group.isMouseInside();
        QColor fill = palette().color(QPalette::WindowText);
        // Pressed wins over active. The pointer over the group counts as active, so the discs also
        // darken in an inactive window.
        fill.setAlphaF(isDown() ? 0.4f : active ? 0.25f : 0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        // The glyph tells what the dot does: under the pointer, and on the
        // one the keyboard is on.
        if (!m_group.isMouseInside() && !hasFocus())
            return;
        const QWidget* window = this->window();
        const QIcon icon = style()->standardIcon(pixmapFor(m_kind, window && window->isMaximized()), nullptr, this);
        const QRect glyph = circle.adjusted(2, 2, -2, -2).toAlignedRect();
        // The style's glyph shape, in the text colour so that it reads in both appearances.
        const qreal ratio = devicePixelRatioF();
        // The pixmap is fetched at the screen's pixel ratio to stay sharp on high-density
        // displays, and converted to a format with alpha, which the tinting below depends on.
        QImage image = icon.pixmap(glyph.size(), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&image);
            // SourceIn keeps the image's alpha and replaces its colour, so the fill colours only
            // the glyph's shape. The inner block ends this painter before the image is drawn.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), palette().color(QPalette::WindowText));
        }
        painter.drawImage(glyph, image);
    }

private:
    NativeWindowButtons::Kind m_kind;
    NativeWindowButtons& m_group;
};

} // namespace

int NativeWindowButtons::buttonSpacing()
{
    // Measured on the first call and then fixed, so a later change of style does not move the
    // buttons. A style that reports no positive spacing gets 9.
    static const int spacing = [] {
        const int measured = QApplication::style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
        return measured > 0 ? measured : 9;
    }();
    return spacing;
}

int NativeWindowButtons::buttonHeight()
{
    static const int height = [] {
        const int measured = QApplication::style()->pixelMetric(QStyle::PM_TitleBarButtonIconSize);
        // Never less than kButtonWidth: a measured 10 is replaced by 14, while 20 is kept.
        return measured >= kButtonWidth ? measured : 14;
    }();
    return height;
}

NativeWindowButtons::NativeWindowButtons(QList<Kind> kinds, QWidget* parent) : WidgetBase(parent)
{
    setAttribute(Qt::WA_Hover);
    setKinds(kinds);
}

void NativeWindowButtons::setKinds(const QList<Kind>& kinds)
{
    // Rebuilding would destroy buttons that may hold the focus or a press, and pointers callers
    // got from buttons().
    if (kinds == m_kinds && m_buttons.size() == kinds.size())
        return;
    m_kinds = kinds;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const Kind kind : kinds) {
        auto* button = new WindowButton(kind, *this);
        connect(button, &QAbstractButton::clicked, this, [this, kind] { act(kind); });
        // Children added to a parent that is already visible stay hidden until shown explicitly.
        button->show();
        m_buttons << button;
    }
    // New buttons start with NoFocus, so the stored choice has to be applied again after each
    // rebuild.
    applyFocusability();
    updateGeometry();
    layoutButtons();
}

void NativeWindowButtons::setButtonsFocusable(bool focusable)
{
    m_focusable = focusable;
    applyFocusability();
}

void NativeWindowButtons::applyFocusability()
{
    for (QAbstractButton* button : std::as_const(m_buttons)) {
        button->setFocusPolicy(m_focusable ? Qt::TabFocus : Qt::NoFocus);
        // Safe to repeat, since attach() returns the existing ring. Turning focusability off
        // leaves the ring attached, but Tab no longer reaches the button.
        if (m_focusable)
            KitFocusRing::attach(button);
    }
}

QList<QAbstractButton*> NativeWindowButtons::buttons() const
{
    return m_buttons;
}

QSize NativeWindowButtons::sizeHint() const
{
    const int n = int(m_buttons.size());
    // Gaps lie only between buttons: three with a spacing of 9 need 3 * 14 + 2 * 9 = 60. The max()
    // keeps an empty group at width 0 instead of a negative one.
    return {kButtonWidth * n + buttonSpacing() * std::max(n - 1, 0), buttonHeight()};
}

void NativeWindowButtons::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void NativeWindowButtons::layoutButtons()
{
    // Positions count from the left edge and ignore the group's own size; with a spacing of 9 the
    // buttons start at 0, 23 and 46.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(i * (kButtonWidth + buttonSpacing()), 0, kButtonWidth, buttonHeight());
}

bool NativeWindowButtons::isWindowActive() const
{
    const QWidget* window = this->window();
    return window && window->isActiveWindow();
}

void NativeWindowButtons::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_mouseInside = true;
    // Every button repaints, not just the one under the pointer, because the glyphs appear on all
    // of them together.
    for (QAbstractButton* button : std::as_const(m_buttons))
        button->update();
}

void NativeWindowButtons::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_mouseInside = false;
    for (QAbstractButton* button : std::as_const(m_buttons))
        button->update();
}

bool NativeWindowButtons::event(QEvent* event)
{
    // The containing window can differ after either event, and the filter must sit on the current
    // one.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QWidget::event(event);
}

void NativeWindowButtons::watchWindow()
{
    QWidget* window = this->window();
    if (window == m_watchedWindow)
        return;
    // Without this the former window would go on sending its events here.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // A group without a parent is its own window; null then avoids installing the filter on
    // itself.
    m_watchedWindow = window != this ? window : nullptr;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
    for (QAbstractButton* button : std::as_const(m_buttons))
        button->update();
}

bool NativeWindowButtons::eventFilter(QObject* watched, QEvent* event)
{
    // Activation changes the discs' opacity and the window state changes the zoom glyph. The event
    // is only observed and goes on to the window.
    if (watched == m_watchedWindow &&
        (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)) {
        for (QAbstractButton* button : std::as_const(m_buttons))
            button->update();
    }
    return QWidget::eventFilter(watched, event);
}

void NativeWindowButtons::act(Kind kind)
{
    QWidget* window = this->window();
    if (!window)
        return;
    switch (kind) {
    // close() sends a close event first, which the window may refuse.
    case Kind::close: window->close(); return;
    case Kind::minimize: window->showMinimized(); return;
    case Kind::zoom:
        // The state is read at the click, so it also counts maximizing done by other means, such
        // as the window manager.
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
        return;
    }
}

} // namespace velm
