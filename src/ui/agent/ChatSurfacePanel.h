#pragma once

#include "ui/agent/ChatSurface.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/kit/DelayScheduler.h"

#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QAbstractAnimation;

namespace velm {

class ChatSurfaceSource;
class CompositorStatus;
class ChatSurfaceKeyboard;
class GlassWindowShape;
class KeyboardHandOff;

/// The window of the chat surface: a frameless, translucent tool window 680
/// points tall (less where the screen has no room; it always lies within
/// the screen's visible area) whose bottom edge sits 8 points above the recording window,
/// following it as it moves and resizes. It keeps the recording window as
/// wide as the chat content, fades in only once its content has measured
/// itself (and hides the recording window until then), takes clicks only on
/// its drawn content, lets the user drag the recording window by its top bar,
/// and is key only while a mouse button is held inside it: it never takes
/// the keyboard focus, on show or on a click, only when the user tabs into
/// it from the reply field.
/// Main thread only.
class ChatSurfacePanel : public WidgetBase, public ChatSurface {
    Q_OBJECT
public:
    static constexpr double kDefaultContentWidth = 429;
    static constexpr double kDefaultMaxContentHeight = 410;
    static constexpr double kMinimumInteractiveHeight = 128;
    static constexpr double kFadeInDelay = 0.04;
    static constexpr double kMeasurementFallbackDelay = 0.1;
    static constexpr double kSyncRetryDelay = 0.05;
    static constexpr int kFadeInMs = 150;
    static constexpr int kWidthAnimationMs = 220;

    /// `compositing` null: the shared status. Both must outlive the panel.
    ChatSurfacePanel(ChatSurfaceSource& source, DelayScheduler& scheduler, CompositorStatus* compositing,
                     ChatSurfaceWindowView::HtmlViewMaker makeHtmlView = {});
    ~ChatSurfacePanel() override;

    // ChatSurface
    QWidget& window() override { return *this; }
    bool needsMeasurement() const override { return m_needsMeasurement; }
    void attach(QWidget& recordingWindow) override;
    void detach(bool restoreTrackedAlpha) override;
    void stopTracking() override;
    void resetFadeIn() override;

    /// Moves to the tracked window (unless a button is held elsewhere).
    void syncToTrackedWindow();
    /// The content's measured height from the panel's bottom edge.
    void updateContentHeight(double height);
    void applyLayout(double maxContentHeight, double contentWidth);
    /// Replaces the shown session's content: the text fades out, `action`
    /// shows the next one, the text fades back in.
    void transitionContent(const std::optional<AgentLayoutHint>& hint, std::function<void()> action);

    ChatSurfaceWindowView& view() { return *m_view; }
    QWidget* trackedWindow() const { return m_tracked; }
    double interactiveHeight() const { return m_interactiveHeight; }
    double contentWidth() const { return m_contentWidth; }
    double maxContentHeight() const { return m_maxContentHeight; }
    bool isFadingIn() const { return m_fadeInAnimating; }
    bool hasPendingFadeIn() const { return m_fadeIn != nullptr; }
    bool isWidthAnimating() const { return m_widthAnimationTarget.has_value(); }
    /// Whether a press at `fromBottom` points above the bottom edge starts a drag.
    bool isInTopBar(double fromBottom) const;
    /// True between a press inside the panel and its release.
    bool allowsFocus() const { return m_allowKey; }
    /// Replaces the screens' frames and visible frames (tests).
    void setScreenAreas(QList<QRectF> frames, QList<QRectF> available);
    /// A window the panel must leave visible and clickable (the recorder
    /// pill), in screen coordinates; none while it is not shown.
    using KeepClear = std::function<std::optional<QRect>()>;
    void setKeepClear(KeepClear keepClear) { m_keepClear = std::move(keepClear); }
    /// Hands the keyboard back at the press of Space or Return on an option
    /// (none: back once the window manager has moved it); outlives the panel.
    void setKeyboardHandOff(KeyboardHandOff* handOff);
    /// Escape while the panel holds the keyboard: it goes back to the reply
    /// field the user tabbed in from.
    void leaveToReplyField();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeTrackedWindowObservers();
    void beginFadeIn();
    void setTrackedWidthKeepingOnScreen(double width);
    /// The screens' frames and visible frames (those set for tests, else
    /// the desktop's), and the primary screen's index.
    void screenAreas(QList<QRectF>& frames, QList<QRectF>& available, int& primary) const;
    /// The panel's frame of `width` for a tracked window at `tracked`,
    /// within the visible area of that window's screen.
    std::optional<QRectF> placedFrame(const QRectF& tracked, double width) const;
    void applyInputMask();
    QRegion interactiveRegion() const;
    QPainterPath bubbleShape() const;
    /// How opaque the bubble's backing is with a compositor: the text stays
    /// legible over any window behind.
    static constexpr double kCompositedBacking = 0.88;
    bool composited() const;
    bool mouseButtonHeld() const;
    bool handleMouse(QWidget* target, QEvent* event);

    ChatSurfaceSource& m_source;
    DelayScheduler& m_scheduler;
    CompositorStatus& m_compositing;
    GlassWindowShape* m_shape = nullptr;
    ChatSurfaceWindowView* m_view;
    ChatSurfaceKeyboard* m_keyboard;
    QPointer<QWidget> m_tracked;
    bool m_needsMeasurement = true;
    std::shared_ptr<DelayScheduler::Handle> m_fadeIn;
    bool m_fadeInAnimating = false;
    std::optional<double> m_widthAnimationTarget;
    double m_maxContentHeight = kDefaultMaxContentHeight;
    double m_contentWidth = kDefaultContentWidth;
    double m_interactiveHeight = 0;
    /// The content's last reported height, hidden or not.
    std::optional<double> m_reportedHeight;
    bool m_allowKey = false;
    bool m_trackedWasActive = false;
    bool m_dragging = false;
    std::optional<QPoint> m_dragPress;
    QPoint m_dragTrackedStart;
    KeepClear m_keepClear;
    std::optional<QList<QRectF>> m_screenFrames;
    QList<QRectF> m_screenAvailable;
    QPointer<QAbstractAnimation> m_fadeAnimation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
