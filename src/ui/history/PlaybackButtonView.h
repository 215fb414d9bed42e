#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The play/pause button of the playback bar: the play and pause symbols
/// drawn over each other; on a change the outgoing one turns a quarter and
/// fades while the incoming one turns in from the other quarter. Main thread only.
class PlaybackButtonView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kSymbolSeconds = 0.2;

    explicit PlaybackButtonView(QWidget* parent = nullptr);

    /// Swaps the symbols with the turn; the first call after construction
    /// also turns (the button always starts at the play symbol).
    void setShowsPause(bool pause);
    bool showsPause() const { return m_showsPause; }
    /// Accent colour while there is progress or a scrub, else the quiet one.
    void setHighlighted(bool highlighted);

    double playOpacity() const { return m_playOpacity; }
    double pauseOpacity() const { return m_pauseOpacity; }
    double playRotation() const { return m_playRotation; }
    double pauseRotation() const { return m_pauseRotation; }
    /// Ends a running symbol change at its final state (tests, pictures).
    void finishAnimation();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct SymbolState {
        double playOpacity;
        double pauseOpacity;
        double playRotation;
        double pauseRotation;
    };
    void applyStep(double t);

    bool m_showsPause = false;
    bool m_highlighted = false;
    bool m_pressed = false;
    double m_playOpacity = 1;
    double m_pauseOpacity = 0;
    double m_playRotation = 0;
    double m_pauseRotation = 0;
    SymbolState m_from{};
    QVariantAnimation* m_animation;
};

} // namespace velm
