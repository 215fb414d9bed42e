#pragma once

#include <QSizeF>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

class QAbstractAnimation;

namespace velm {

class OnboardingLevelFeed;
class OnboardingWaveformBars;

/// The small recorder pill of the onboarding: a thin dark glass bar while
/// idle (45 × 8, corner 4) that is a pill with six white level bars while
/// recording (60 × 32, corner 16, shadow). The bars fade in 0.15 s after
/// recording starts and out at once when it stops (springs; at once with
/// reduced motion). `shapeProgress` (0 idle, 1 recording) follows the
/// recording flag at once; a caller that wants the shape to glide animates
/// that property.
class OnboardingMiniPill : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(qreal shapeProgress READ shapeProgress WRITE setShapeProgress)
    Q_PROPERTY(qreal waveOpacity READ waveOpacity WRITE setWaveOpacity)
public:
    explicit OnboardingMiniPill(QWidget* parent = nullptr);

    virtual void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    void setSamples(const std::vector<int>& samples);

    qreal shapeProgress() const { return m_shapeProgress; }
    void setShapeProgress(qreal progress);
    /// The bars' opacity now (0 hidden, 1 shown).
    qreal waveOpacity() const { return m_waveOpacity; }
    void setWaveOpacity(qreal opacity);
    /// The bars are (or are becoming) shown.
    bool isWaveShown() const { return m_waveShown; }

    /// The pill's size and corner for a shape progress.
    static QSizeF pillSize(qreal shapeProgress);
    static qreal pillCornerRadius(qreal shapeProgress);
    /// The pill's rectangle inside the widget now.
    QRectF pillRect() const;
    OnboardingWaveformBars& bars() { return *m_bars; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWaveShown(bool shown, bool animated);

    bool m_recording = false;
    bool m_waveShown = false;
    bool m_appeared = false;
    qreal m_shapeProgress = 0;
    qreal m_waveOpacity = 0;
    OnboardingWaveformBars* m_bars;
    QAbstractAnimation* m_waveAnimation = nullptr;
};

/// The mini pill fed from the recorder's published levels. While shown it
/// raises the feed's onboarding-consumer flag (so levels flow without a
/// recording window) and drops it when hidden; it empties the level list
/// when it appears and whenever recording starts or stops.
class OnboardingLiveMiniPill : public OnboardingMiniPill {
    Q_OBJECT
public:
    explicit OnboardingLiveMiniPill(OnboardingLevelFeed& feed, QWidget* parent = nullptr);
    ~OnboardingLiveMiniPill() override;

    void setRecording(bool recording) override;
    /// Six samples from the levels: the loudest of each sixth at 18 %,
    /// doubled; zeros while not recording or before any level.
    static std::vector<int> samplesFor(bool recording, const std::vector<int>& levels);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    OnboardingLevelFeed& m_feed;
    bool m_active = false;
};

} // namespace velm
