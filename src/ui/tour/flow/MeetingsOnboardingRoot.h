#pragma once

#include "ui/tour/flow/MeetingsOnboardingStep.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVariantAnimation;

namespace velm {

class DelayScheduler;
class MeetingsCalendarConnection;
class MeetingsCalendarPrompt;
class MeetingsDetectionPicker;
class MeetingsOnboardingFlow;
class MeetingsWordmark;
class OnboardingContinueButton;
class OnboardingKnobs;
class OnboardingSecondaryButton;
class TourWarmUp;
class UserDefaults;

/// The whole content of the meetings tour window: the wordmark header, the
/// step's caption and scene, and the step's controls at the bottom (the
/// detection picker, the system-audio request, the calendar row, the main
/// button and "Not now"). Ctrl+Return presses the main button, Ctrl+Left
/// goes back, Escape closes. When the scene changes, the outgoing column is
/// taken as a picture and drawn sliding out, blurring and fading in one
/// paint, while the new one comes in with the onboarding's staggered
/// entrance. Main thread only.
class MeetingsOnboardingRoot : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kCalendarAdvanceDelay = 0.9;
    static constexpr double kOutgoingSeconds = 0.18;
    static constexpr double kSlowFactor = 8;
    static constexpr int kSceneHeight = 266;

    /// Builds the scene of a step; the root owns what it returns.
    using SceneFactory =
        std::function<QWidget*(MeetingsOnboardingStep step, MeetingsOnboardingFlow& flow, QWidget* parent)>;

    struct Dependencies {
        MeetingsOnboardingFlow& flow;
        OnboardingKnobs& knobs;
        UserDefaults& defaults;
        /// Null: the calendar step offers only "Continue".
        MeetingsCalendarConnection* calendar = nullptr;
        /// Empty: a plain labelled placeholder per scene.
        SceneFactory makeScene;
        /// The calendar's move-on delay; Qt timers when null.
        DelayScheduler* delays = nullptr;
        bool reduceMotion = false;
    };

    MeetingsOnboardingRoot(Dependencies dependencies, std::function<void()> onClose, QWidget* parent = nullptr);
    ~MeetingsOnboardingRoot() override;

    /// The main button's title for the state on screen.
    QString mainTitle() const;
    bool needsCalendarConnection() const;
    /// Seconds before the detect scene's toast appears: after the wordmark
    /// on the tour's first showing, else half a second.
    double openingDelay() const;
    static double openingDelayFor(bool isOpening, bool reduceMotion);

    OnboardingContinueButton* mainButton() const { return m_main; }
    OnboardingSecondaryButton* notNowButton() const { return m_notNow; }
    MeetingsDetectionPicker* picker() const { return m_picker; }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* note() const { return m_note; }
    QWidget* scene() const { return m_scene; }
    MeetingsWordmark* wordmark() const { return m_wordmark; }
    /// The picture of the column on its way out; null when none moves.
    const QImage& outgoing() const { return m_outgoing; }
    qreal outgoingProgress() const { return m_outgoingProgress; }
    /// How many times the scene was built.
    int sceneBuilds() const { return m_sceneBuilds; }
    /// The calendar scene's warm-up behind the step before the calendar's
    /// (reduce motion off); else null.
    TourWarmUp* warmUp() const;
    /// True from a step change on screen until the new scene is shown: it
    /// is made and shown on the next turns of the event loop, so the step
    /// change's frame only takes the outgoing picture.
    bool isSceneBuildPending() const { return m_sceneBuildPending; }

    /// What the main button does (also Ctrl+Return).
    void pressMain();
    void pressNotNow();

    static QWidget* placeholderScene(MeetingsOnboardingStep step, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void flowChanged();
    void rebuildScene();
    void refreshWarmUp();
    void makeScene();
    void showScene(qreal late);
    void refreshControls();
    void layoutChildren();
    void requestSystemAudio();
    void calendarConnected(bool connected);
    void close();

    Dependencies m_deps;
    std::function<void()> m_onClose;
    DelayScheduler& m_delays;
    QWidget* m_header;
    MeetingsWordmark* m_wordmark;
    QWidget* m_column;
    QLabel* m_caption;
    QWidget* m_sceneSlot;
    QPointer<QWidget> m_scene;
    QString m_sceneIdentity;
    QPointer<TourWarmUp> m_warmUp;
    MeetingsDetectionPicker* m_picker;
    MeetingsCalendarPrompt* m_calendarRow = nullptr;
    QLabel* m_note;
    OnboardingContinueButton* m_main;
    OnboardingSecondaryButton* m_notNow;
    QImage m_outgoing;
    QImage m_outgoingSmall;
    QPoint m_outgoingAt;
    qreal m_outgoingDirection = 1;
    qreal m_outgoingProgress = 0;
    QVariantAnimation* m_outgoingAnimation;
    int m_sceneBuilds = 0;
    int m_sceneRequests = 0;
    bool m_sceneBuildPending = false;
    bool m_closed = false;
};

} // namespace velm
