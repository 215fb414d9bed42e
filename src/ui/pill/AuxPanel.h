#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/motion/SpringMotionPanel.h"
#include "util/SnapPoint.h"

#include <QPointer>
#include <QVariantAnimation>

#include <memory>
#include <optional>

namespace velm {

class CompositorStatus;
class GlassWindowShape;

class AuxPanelContent;
class AuxPanelDesktop;
class NotificationCenter;
class RecorderPillState;

/// The window beside the recorder pill that shows the mode list or the last
/// result text. It follows the pill on a spring above or below it, fits its
/// height to the modes or the text, fades in and out, reports clicks
/// elsewhere on the desktop, and takes the keyboard only while the mode list
/// is up, giving it back to the window that had it when it closes while
/// this application is still in front. Main thread only.
class AuxPanel : public SpringMotionPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 336;
    static constexpr qreal kShowSeconds = 0.2;
    static constexpr qreal kDismissSeconds = 0.16;
    static constexpr qreal kResultDebounceSeconds = 0.08;
    static constexpr qreal kReattachSeconds = 0.15;

    struct Dependencies {
        RecorderPillState& state;
        NotificationCenter& bus;
        DelayScheduler& scheduler;
        QWidget& pill;
        /// None: no outside clicks are seen and the focus is never moved.
        AuxPanelDesktop* desktop = nullptr;
        /// Null: CompositorStatus::shared().
        CompositorStatus* compositor = nullptr;
    };

    AuxPanel(Dependencies dependencies, AuxPin pin);
    ~AuxPanel() override;

    AuxPanelContent& content() const { return *m_content; }
    /// Cut to the card and drawn over black (no compositor).
    bool drawsOpaque() const;

    /// Brings the panel up; abandons a dismissal still running.
    void present();
    /// Fades the panel out, then closes it.
    void dismiss();
    /// Closes at once, giving the keyboard back.
    void closePanel();

    /// The content is in its full look (set a turn after present()).
    bool isShown() const { return m_shown; }
    bool isDismissing() const { return m_pendingClose != nullptr; }
    bool isWatchingPresses() const { return m_watchingPresses; }

    AuxPin pin() const { return m_pin; }
    /// The side of the pill the panel sits on; re-attaches.
    void setPin(AuxPin pin);
    /// The vertical offset of the panel's centre from the pill window's
    /// centre, in Qt's coordinates (y grows downwards).
    qreal anchorOffset() const;

    /// The height for `count` modes: 42 per mode and 64.
    static int heightForModes(int count) { return 42 * count + 64; }
    /// The height for a result text of `textHeight`, within 200 to 400.
    static int heightForResult(qreal textHeight);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void attachToPill();
    void fitToModes();
    void resultHeightMeasured(qreal height);
    void outsidePress();
    void setShown(bool shown, bool animated, qreal seconds);
    void setFrameHeight(int height);
    void stopWatchingPresses();
    void updateMask();
    void takeKeyboard(bool take);

    RecorderPillState& m_state;
    NotificationCenter& m_bus;
    DelayScheduler& m_scheduler;
    QPointer<QWidget> m_pill;
    AuxPanelDesktop* m_desktop;
    GlassWindowShape* m_shape = nullptr;
    AuxPanelContent* m_content;
    AuxPin m_pin;
    bool m_shown = false;
    bool m_watchingPresses = false;
    std::optional<quint64> m_previousWindow;
    std::shared_ptr<DelayScheduler::Handle> m_pendingClose;
    std::shared_ptr<DelayScheduler::Handle> m_pendingResultHeight;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QVariantAnimation m_fade;
};

} // namespace velm
