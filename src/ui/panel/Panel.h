#pragma once

#include "ui/motion/SpringMotionPanel.h"
#include "ui/panel/PanelEnvironment.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QPainterPath;

namespace velm {

class DisplayTicker;
class GlassWindowShape;

/// The frameless, always-on-top floating window behind every picker
/// popover, hover card and small menu. It hosts one content view, is placed
/// beside, above or under an anchor of its owner window, and goes away on a
/// click outside its visible content (inside the application or, on X11, in
/// another application), on Escape, when the application stops being active
/// or when the desktop switches workspace. Those watchers are armed 0.1 s
/// after the panel is shown, so the click that opened it never closes it.
/// It takes the keyboard focus only when `acceptsKeyboardInput` is set (the
/// caller then activates it). A panel is shown once; every showing builds a
/// new one. Main thread only.
class Panel : public SpringMotionPanel {
    Q_OBJECT
public:
    static constexpr double kArmingDelay = 0.1;
    static constexpr double kExitDuration = 0.14;
    static constexpr qreal kDefaultInset = 20;

    /// `content` is reparented into the panel; the panel takes its size from
    /// the content's size hint (at least 100 × 50). `ownerWindowIdentifier`
    /// names the owner window by its objectName; none means the main window.
    Panel(std::optional<QString> ownerWindowIdentifier, bool acceptsKeyboardInput, QWidget* content,
          PanelEnvironment& environment = PanelEnvironment::shared(), QWidget* parent = nullptr);
    ~Panel() override;

    QWidget* content() const { return m_content; }
    std::optional<QString> ownerWindowIdentifier() const { return m_ownerWindowIdentifier; }
    bool acceptsKeyboardInput() const { return m_acceptsKeyboardInput; }

    /// The in-application click that dismisses the panel does not reach the window under it.
    bool swallowsDismissalClicks() const { return m_swallowsDismissalClicks; }
    void setSwallowsDismissalClicks(bool swallows) { m_swallowsDismissalClicks = swallows; }
    /// The transparent margin around the visible content (20 points).
    qreal visibleContentInset() const { return m_inset; }
    void setVisibleContentInset(qreal inset);
    /// No compositor runs: the panel draws opaque, cut to its content's plate.
    bool drawsOpaque() const;
    /// Global rectangles whose clicks never dismiss; asked anew at every click.
    void setAdditionalExcludedScreenFrames(std::function<QList<QRectF>()> frames);
    /// A global rectangle whose clicks inside the application never dismiss
    /// (the control that opened the panel, so that it can toggle it).
    std::optional<QRectF> excludeFrame() const { return m_excludeFrame; }
    void setExcludeFrame(std::optional<QRectF> frame) { m_excludeFrame = frame; }
    /// Automatic dismissals play the exit animation instead of closing at once.
    bool dismissesAnimated() const { return m_dismissesAnimated; }
    void setDismissesAnimated(bool animated) { m_dismissesAnimated = animated; }

    /// The owner: the first visible top-level widget whose objectName is the
    /// identifier, else the first such one, else the main window (the active
    /// application window, else the first visible one); null when none.
    QWidget* ownerWindow() const;
    static QWidget* mainWindow();
    /// The frame inset by the visible content inset, in global coordinates.
    QRectF visibleFrame() const;

    /// Centre of a placement beside `anchor` (owner window coordinates); none without an owner window.
    std::optional<QPointF> originBeside(bool preferTrailing, QRectF anchor, qreal gap) const;
    /// `centre` moved so the visible content stays on the owner's screen.
    QPointF clampToScreen(QPointF centre) const;
    /// Shows the visible content `gap` above `anchor` (owner window coordinates); nothing without an owner.
    void showAbove(QRectF anchor, qreal gap);
    /// Shows the visible content `gap` left of `screenRect` (global), its top `topOffset` above the rect's top.
    void showLeftOf(QRectF screenRect, qreal gap, qreal topOffset);
    /// Shows the frame `gap` right of `anchor` (owner window coordinates); nothing without an owner.
    void showRightOf(QRectF anchor, qreal gap, qreal verticalOffset);
    /// Moves the frame's centre to `centre` and shows the panel.
    void showCentredAt(QPointF centre);
    /// Moves the frame's top-left corner to `topLeft` and shows the panel.
    void showAt(QPointF topLeft);
    /// Shows the panel where it is and arms its watchers 0.1 s later.
    void orderFront();

    /// Closes with the exit animation towards `edge`: the content shrinks to
    /// 0.97 anchored at that edge while it blurs by 4 and fades out, then the
    /// panel closes. Closes at once under reduced motion or when hidden.
    void dismissAnimated(Qt::Edge edge = Qt::TopEdge, double duration = kExitDuration);
    /// The automatic dismissal: animated towards the top when
    /// `dismissesAnimated` is set, else closed at once.
    void dismiss();

    bool isArmed() const { return m_armed; }
    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    /// 0 before the exit, then the eased progress of the exit animation.
    qreal exitProgress() const;
    Qt::Edge exitEdge() const { return m_exitEdge; }

signals:
    /// The panel is closing (directly, by a dismissal, or at the end of its exit).
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void armMonitors();
    void removeMonitors();
    bool isExcludedFromDismissal(QPointF point, bool inApplication) const;
    void handleDesktopClick(QPoint position);
    QPainterPath visibleShape() const;

    PanelEnvironment& m_environment;
    QWidget* m_content;
    std::optional<QString> m_ownerWindowIdentifier;
    bool m_acceptsKeyboardInput;
    bool m_swallowsDismissalClicks = false;
    qreal m_inset = kDefaultInset;
    std::function<QList<QRectF>()> m_additionalExcludedScreenFrames;
    std::optional<QRectF> m_excludeFrame;
    bool m_dismissesAnimated = false;
    GlassWindowShape* m_shape = nullptr;

    bool m_orderedFront = false;
    bool m_armed = false;
    bool m_closing = false;
    bool m_closed = false;
    QList<QMetaObject::Connection> m_watcherConnections;

    Qt::Edge m_exitEdge = Qt::TopEdge;
    double m_exitStart = 0;
    double m_exitDuration = kExitDuration;
    QImage m_exitSnapshot;
    QImage m_exitBlurred;
    DisplayTicker* m_exitFrames = nullptr;
};

} // namespace velm
