#pragma once

#include "ui/meeting/window/MeetingWindowSurface.h"
#include "ui/windows/WindowPlacement.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class CompositorStatus;
class GlassWindowShape;
class MeetingWindowDelegate;
class MeetingWindowEdgeGrip;
class UserDefaults;

/// The frameless window both meeting windows live in: a rounded, tinted
/// plate (see-through with a compositing manager; without one opaque and
/// cut to its outline), resized at its edges through the window system, and
/// its frame remembered under a name. Closing it hides it for the next
/// show; the delegate is asked first when the user closes it. Main thread only.
class MeetingPanelWindow final : public WidgetBase, public MeetingWindowSurface {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{732, 640};
    static constexpr QSize kMinimumSize{440, 420};
    static constexpr double kCornerRadius = 24;
    static constexpr int kGripThickness = 6;

    struct Options {
        /// The frame is saved under "windowFrames/<name>"; empty: not saved.
        QString autosaveName;
        /// What the window manager's lists and the accessibility tree call it.
        QString title;
        UserDefaults* defaults = nullptr;
        /// Null: the shared status.
        CompositorStatus* compositor = nullptr;
        /// The screens, main screen first; empty function: the system's.
        std::function<QList<ScreenArea>()> screens;
        /// The pointer in screen coordinates; empty function: the cursor's.
        std::function<QPoint()> pointer;
    };

    explicit MeetingPanelWindow(Options options, QWidget* parent = nullptr);
    ~MeetingPanelWindow() override;

    /// The settings key a frame is saved under.
    static QString frameDefaultsKey(const QString& name);
    /// The window's content, pinned to its edges; replaces the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    void setDelegate(MeetingWindowDelegate* delegate) { m_delegate = delegate; }
    /// A saved frame was put back when the window was made.
    bool restoredFrame() const { return m_restored; }
    /// Without a compositor: opaque and cut to its outline.
    bool isOpaque() const;
    QPainterPath outline() const;

    // MeetingWindowSurface
    QWidget* widget() override { return this; }
    void present() override;
    void activate() override;
    bool isShown() const override { return isVisible() && !isMinimized(); }
    bool isKeyWindow() const override { return isActiveWindow(); }
    void miniaturize() override { showMinimized(); }
    bool isMiniaturized() const override { return isMinimized(); }
    void deminiaturize() override;
    void closeDirectly() override;
    void clearFocus() override;
    /// Focuses the first control of `window` in Tab order that is no text
    /// field; false when it has none.
    static bool focusFirstControl(QWidget& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<ScreenArea> screens() const;
    void placeInitially();
    void saveFrame();
    void layOutChrome();

    Options m_options;
    GlassWindowShape* m_shape = nullptr;
    QPointer<QWidget> m_content;
    MeetingWindowDelegate* m_delegate = nullptr;
    std::array<MeetingWindowEdgeGrip*, 8> m_grips{};
    bool m_restored = false;
    bool m_restoring = false;
    bool m_closingDirectly = false;
    bool m_wasMinimized = false;
};

} // namespace velm
