#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The minimise control at the top right of the recording window: a plain
/// symbol button, brighter under the pointer.
class MinimizeRecordingWindowView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSide = 20;
    static constexpr qreal kSymbolSize = 16;

    explicit MinimizeRecordingWindowView(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    /// The symbol's opacity now, and the one it moves to.
    qreal symbolOpacity() const { return m_symbolOpacity; }
    qreal targetSymbolOpacity() const { return m_hovered ? 0.5 : 0.25; }
    void settle();

    QSize sizeHint() const override { return {kSide, kSide}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hovered = false;
    qreal m_symbolOpacity = 0.25;
    QVariantAnimation* m_fade;
};

/// The chip at the top left of the recording window telling the user that
/// captured clipboard or selected text goes to the mode's language model.
/// Under the pointer it names itself after a short delay, on a faint capsule.
class ClipboardTextIndicatorView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kSymbolSize = 14;
    static constexpr int kInset = 4;
    static constexpr double kLabelDelay = 0.2;

    explicit ClipboardTextIndicatorView(DelayScheduler& scheduler, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    /// The label's text while it is (or is becoming) shown; empty otherwise.
    QString labelText() const;
    /// How far the label has come in: 0 hidden, 1 fully shown.
    qreal labelProgress() const { return m_labelProgress; }
    /// How far the hover look (brighter symbol, capsule) has come in.
    qreal hoverProgress() const { return m_hoverProgress; }
    void settle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setLabelProgress(qreal progress);

    DelayScheduler& m_scheduler;
    bool m_hovered = false;
    bool m_labelWanted = false;
    qreal m_labelProgress = 0;
    qreal m_hoverProgress = 0;
    std::shared_ptr<DelayScheduler::Handle> m_labelDelay;
    QVariantAnimation* m_labelFade;
    QVariantAnimation* m_hoverFade;
};

/// The transparent layer over the top of the recording window carrying the
/// clipboard chip and the minimise control, each at a fixed place, so that
/// showing one never moves the other. A hidden control takes no clicks, and
/// the rest of the layer lets every click through to the content below.
class ControlsOverlayView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kChipLeading = 8;
    static constexpr int kChipTop = 8 + ClipboardTextIndicatorView::kInset;
    static constexpr int kMinimizeInset = 10;
    static constexpr int kHeight = 40;

    explicit ControlsOverlayView(DelayScheduler& scheduler, QWidget* parent = nullptr);

    void setMinimizeShown(bool shown);
    void setChipShown(bool shown);
    bool minimizeShown() const { return m_minimizeShown; }
    bool chipShown() const { return m_chipShown; }

    MinimizeRecordingWindowView& minimizeControl() const { return *m_minimize; }
    ClipboardTextIndicatorView& chip() const { return *m_chip; }
    void settle();

signals:
    void minimizeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();
    void updateHitArea();

    ClipboardTextIndicatorView* m_chip;
    MinimizeRecordingWindowView* m_minimize;
    bool m_minimizeShown = false;
    bool m_chipShown = false;
};

} // namespace velm
