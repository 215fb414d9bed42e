#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/tour/scenes/DemoRecordingPill.h"
#include "ui/tour/scenes/TourStep.h"

#include <QGradientStops>
#include <QPointer>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MeetingTranscriptPanel;
class MeetingViewModel;
struct MeetingWindowViewDependencies;
class OnboardingKnobs;
class ProductSurfacePlayback;
class ProductSurfaceShield;
class TourFrameClock;

/// The real meeting window inside the tour, on the sample meeting's
/// presentation-only model: the transcript alone with the demo pill below
/// it in the record step, the whole window in the notes, summary and
/// templates steps. The window is laid out at a fixed native size, never
/// scaled; in the whole-window steps it is 732 wide and reaches at least
/// 600 points below the top of the tour window's content (never less than
/// 420 high), cut to the demo's width with rounded corners (a mask) and
/// faded out towards the bottom by an overlay in the tour's background
/// colour (the live widgets get no opacity effect). Only the summary and
/// templates steps let the user click it; elsewhere a shield keeps every
/// input from it. One accessible element named after what it shows.
/// Tells the playback the step on showing and on every step or reduced
/// motion change. Main thread only.
class ProductSurface : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 732;
    static constexpr int kMinimumWindowHeight = 420;
    /// The window reaches this far below the top of the tour's content.
    static constexpr int kReachBelowTop = 600;
    static constexpr qreal kTranscriptCornerRadius = 18;
    static constexpr qreal kWindowCornerRadius = 24;
    /// The corner radius of the tour window the surface sits in.
    static constexpr qreal kTourWindowCornerRadius = 12;
    static constexpr int kPillDrop = 24;
    static constexpr int kFadeSteps = 24;
    /// The dynamic property that marks the tour window's content, the
    /// space the demo measures its top in.
    static constexpr const char* kTourContentProperty = "meetingsOnboardingWindow";

    using WindowFactory = std::function<QWidget*(MeetingViewModel&)>;
    using WallClock = std::function<QDateTime()>;

    /// The real meeting window content on the model, made with `dependencies`.
    static WindowFactory meetingWindow();
    static WindowFactory meetingWindow(const MeetingWindowViewDependencies& dependencies);

    /// `makeWindow` builds the whole meeting window content on the model;
    /// empty, the real one without further services. The content is built
    /// for `step` at once, so a whole-window step never builds the
    /// transcript alone first.
    ProductSurface(MeetingViewModel& model, ProductSurfacePlayback& playback, WindowFactory makeWindow,
                   TourFrameClock& frames, DelayScheduler& delays, WallClock now, QWidget* parent = nullptr,
                   TourStep step = TourStep::record);
    ~ProductSurface() override;

    TourStep step() const { return m_step; }
    void setStep(TourStep step);
    void setAnimatesTranscript(bool animates);
    /// The onboarding's tuning values, for the call-to-action height the
    /// fade keeps clear; without them the default height.
    void setKnobs(OnboardingKnobs* knobs);
    static constexpr qreal kDefaultCtaHeight = 38;

    static bool isFullWindowStep(TourStep step);
    static bool isInteractiveStep(TourStep step);
    bool isInteractive() const { return isInteractiveStep(m_step); }
    bool showsTranscriptOnly() const { return m_step == TourStep::record; }

    /// H: the outer frame's height for the current step and place.
    int frameHeight() const;
    /// The size the hosted views are laid out at.
    QSize nativeSize() const;
    /// The rule behind both: `area` the demo's size, `top` its top in the
    /// tour window's content.
    static int frameHeightFor(TourStep step, const QSize& area, int top);
    static QSize nativeSizeFor(TourStep step, const QSize& area, int top);
    /// The bottom fade of the whole-window steps over a frame `height` high
    /// with the call-to-action `ctaHeight`: 25 stops of the raised cosine
    /// from the fade's start to its end, then nothing at 1 (opacity of the
    /// window at each location).
    static QGradientStops fadeStops(qreal height, qreal ctaHeight);
    QGradientStops fadeStops() const;

    /// The label assistive technologies read for the current step and model.
    QString label() const;
    /// What the picture shows, for screen readers: the demo is one image.
    QString description() const;
    /// The hosted view: the transcript panel or the meeting window.
    QWidget* hostedView() const;
    QWidget& host() const { return *m_host; }
    DemoRecordingPill* pill() const { return m_pill; }
    const ProductSurfaceShield& shield() const { return *m_shield; }
    /// How often the hosted view was built (only when the content kind changes).
    int buildCount() const { return m_buildCount; }

signals:
    void labelChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildContent();
    void relayout();
    void placePill();
    void refreshPill();
    void refreshLabel();
    void tellPlayback();
    int topInTourContent() const;

    MeetingViewModel& m_model;
    ProductSurfacePlayback& m_playback;
    WindowFactory m_makeWindow;
    TourFrameClock& m_frames;
    DelayScheduler& m_delays;
    WallClock m_now;
    TourStep m_step = TourStep::record;
    bool m_animatesTranscript = true;
    bool m_reducedMotion = false;
    bool m_contentIsTranscript = false;
    bool m_suspended = false;
    int m_buildCount = 0;
    QString m_label;

    QWidget* m_host;
    QPointer<QWidget> m_content;
    QPointer<MeetingTranscriptPanel> m_transcript;
    QPointer<QWidget> m_window;
    ProductSurfaceShield* m_shield;
    QWidget* m_corners;
    QWidget* m_fade;
    QPointer<DemoRecordingPill> m_pill;
    QPointer<OnboardingKnobs> m_knobs;
};

} // namespace velm
