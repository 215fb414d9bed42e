#pragma once

#include "ui/onboarding/flow/OnboardingServices.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class OnboardingContinueButton;
class OnboardingKnobs;
class VelmorandineWordmark;

/// The first step: the animated wordmark, the tagline and "Get Started",
/// with the music loop playing (fading out over 16 s) while it shows.
class WelcomePage : public WidgetBase {
    Q_OBJECT
public:
    static constexpr float kMusicVolume = 0.25f;
    static constexpr double kFadeSeconds = 16;

    WelcomePage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~WelcomePage() override;

    OnboardingContinueButton* getStartedButton() const { return m_button; }
    QWidget* wordmark() const;
    QWidget* tagline() const { return m_tagline; }
    /// The tagline follows the wordmark by this much.
    static constexpr int kTaglineDelayMs = 100;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void getStarted();
    void stopMusic();
    /// The wordmark and the tagline rise into place and fade in (only fade
    /// with reduced motion), the tagline a little later.
    void startEntrance();

    MusicManager* m_music;
    std::function<void()> m_onComplete;
    OnboardingKnobs& m_knobs;
    VelmorandineWordmark* m_wordmark;
    QWidget* m_tagline;
    OnboardingContinueButton* m_button;
    bool m_appeared = false;
};

} // namespace velm
