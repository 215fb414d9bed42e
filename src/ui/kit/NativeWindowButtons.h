#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The standard close, minimise and zoom buttons for windows that draw their
/// own top bar, in the order the caller gives. Drawn from the current Qt
/// style's title-bar pixmaps: round buttons whose glyphs show on every button
/// while the pointer is anywhere over the group, gaps included; greyed while
/// the window is inactive. Main thread only.
class NativeWindowButtons : public WidgetBase {
    Q_OBJECT
public:
    enum class Kind { close, minimize, zoom };

    static constexpr int kButtonWidth = 14;
    /// The gap between neighbouring buttons, measured once.
    static int buttonSpacing();
    /// A button's height, measured once; the settings and meeting windows align to it.
    static int buttonHeight();

    explicit NativeWindowButtons(QList<Kind> kinds = {}, QWidget* parent = nullptr);

    /// The same list again keeps the buttons as they are.
    void setKinds(const QList<Kind>& kinds);
    /// Makes the buttons Tab stops with a focus ring (they take no focus by
    /// default: a window's title bar is worked with the pointer).
    void setButtonsFocusable(bool focusable);
    QList<Kind> kinds() const { return m_kinds; }
    QList<QAbstractButton*> buttons() const;
    bool isMouseInside() const { return m_mouseInside; }
    /// The window the buttons act on is the active one.
    bool isWindowActive() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutButtons();
    void act(Kind kind);
    void watchWindow();

    void applyFocusability();

    QList<Kind> m_kinds;
    QList<QAbstractButton*> m_buttons;
    bool m_focusable = false;
    bool m_mouseInside = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace velm
