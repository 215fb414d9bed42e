#pragma once

#include "ui/dialogs/WarningConfig.h"
#include "ui/kit/WindowDragger.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AlertSound;
class WarningModalView;
class CompositorStatus;
class GlassWindowShape;
class WindowActivationGuard;

/// The frameless window that holds only a warning card, dragged by its
/// background. Translucent where a compositor shows what lies behind, else
/// cut to the card and painted opaque, switching while shown when a
/// compositor starts or stops. Main thread only.
class WarningWindow : public WidgetBase {
    Q_OBJECT
public:
    /// `compositing` null: CompositorStatus::shared().
    WarningWindow(const WarningConfig& config, CompositorStatus* compositing);
    WarningModalView* card() const { return m_card; }
    /// Cut to the card and opaque (no compositor).
    bool drawsOpaque() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WarningModalView* m_card;
    GlassWindowShape* m_shape = nullptr;
    WindowDragger m_dragger;
};

/// The one floating warning window of the application: at most one warning
/// at a time, centred on the screen or over a window, raised and activated
/// (unless a dictation holds the focus).
/// A pressed card button runs the presenter's action, then takes the window
/// away. Main thread only unless said otherwise.
class WarningWindowController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    static constexpr qreal kWindowMargin = 80;

    /// `alert` plays the beep; `compositing` null means
    /// CompositorStatus::shared(). Both must outlive this.
    WarningWindowController(AlertSound& alert, CompositorStatus* compositing, QObject* parent = nullptr);
    ~WarningWindowController() override;

    /// Replaces any open warning (its actions never run) with `config`.
    void show(const WarningConfig& config, QWidget* anchor, Action onPrimary, Action onSecondary);
    /// Takes the open warning away; nothing when none is open.
    void close();
    /// Beeps, then shows `config` centred on the screen. Any thread;
    /// non-blocking: both happen on the main thread after the caller returns.
    void presentWithBeep(const WarningConfig& config, Action onPrimary, Action onSecondary);
    /// Whether a warning may take the focus as it shows (never during a
    /// dictation); null: always. Must outlive this.
    void useActivationGuard(const WindowActivationGuard* guard) { m_activation = guard; }

    WarningWindow* window() const { return m_window; }
    /// The side of the square window for a configuration.
    static qreal windowSide(const WarningConfig& config);

signals:
    void shown();
    void closed();

private:
    void runAndClose(WarningWindow* pressed, bool primary);

    AlertSound& m_alert;
    CompositorStatus* m_compositing;
    QPointer<WarningWindow> m_window;
    Action m_primaryAction;
    Action m_secondaryAction;
    const WindowActivationGuard* m_activation = nullptr;
};

} // namespace velm
