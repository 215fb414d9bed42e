#pragma once

#include "ui/pill/PillPaintCache.h"

#include <QElapsedTimer>
#include <QFont>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QMenu;

namespace velm {

class AccessibleAnnouncer;

class InputDeviceMenuPresenter;
class NotificationCenter;
class PillButton;
class PillViewModel;
class PillWaveform;

/// The content of the recorder pill window: the capsule at its snap edge
/// (the idle bar, the hovered controls, the dictation's level bars, the
/// meeting pill with its timer or the "No Audio" warning), the hint beside
/// it and the context menu. Drawn from the view model; clicks and hovers go
/// back to it. Main thread only.
class PillView : public WidgetBase {
    Q_OBJECT
public:
    PillView(PillViewModel& model, NotificationCenter& bus, QWidget* parent = nullptr);

    /// Where the warning's click opens the input-device menu; none: nothing.
    void setInputDeviceMenu(InputDeviceMenuPresenter* presenter) { m_inputDevices = presenter; }
    /// The capsule's rectangle in this view, as drawn now.
    QRectF capsuleRect() const;
    /// The capsule's target rectangle (after its motion settles).
    QRectF targetCapsuleRect() const;
    /// What the window shows: the capsule's shape and the hint's box; empty
    /// when nothing is drawn.
    QRegion visibleRegion() const;
    /// Ends running motion: the capsule stands at its target size.
    void settleMotion();
    /// The context menu, built afresh: "Expand window", "Open Settings...",
    /// "Open History...".
    QMenu* buildContextMenu(QWidget* parent);

    PillButton& modeButton() { return *m_mode; }
    PillButton& recordButton() { return *m_record; }
    PillButton& expandButton() { return *m_expand; }
    PillWaveform& waveform() { return *m_waveform; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    /// Tells assistive technologies that a recording started or stopped
    /// while the pill stands in for the recording window.
    void announceRecordingState();
    void layOutContent();
    void updateHover(QPointF position);
    QRectF capsuleRectFor(QSizeF size) const;
    void paintCapsule(QPainter& painter, const QRectF& capsule) const;
    void paintWarning(QPainter& painter, const QRectF& capsule) const;
    void paintMeetingChrome(QPainter& painter, const QRectF& capsule) const;
    void paintHint(QPainter& painter, const QRectF& capsule) const;
    struct HintLayout {
        QRectF box;
        QFont textFont;
        QFont keyFont;
        qreal textWidth = 0;
        qreal keyWidth = 0;
    };
    HintLayout hintLayout(const QRectF& capsule) const;

    PillViewModel& m_model;
    NotificationCenter& m_bus;
    InputDeviceMenuPresenter* m_inputDevices = nullptr;
    PillButton* m_mode;
    PillButton* m_record;
    PillButton* m_expand;
    PillWaveform* m_waveform;
    AccessibleAnnouncer* m_announcer;
    bool m_announcedRecording = false;
    QSizeF m_shownSize;
    QSizeF m_fromSize;
    QSizeF m_toSize;
    QVariantAnimation m_sizeMotion;
    bool m_hovering = false;
    /// Runs from the start of a dictation to its first painted frame (the
    /// figure the latency benchmark reads from the debug log).
    QElapsedTimer m_dictationFrameClock;
    bool m_dictating = false;
    /// The capsule's shadow, fill and borders, redrawn only when they change.
    PillPaintCache m_capsuleCache;
};

} // namespace velm
