#pragma once

#include "ui/onboarding/flow/OnboardingServices.h"

#include <QWidget>

#include <functional>

namespace velm {

class OnboardingContinueButton;
class VelmorandineWordmark;

/// The first step: the animated wordmark, the tagline and "Get Started",
/// with the music loop playing (fading out over 16 s) while it shows.
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr float kMusicVolume = 0.25f;
    static constexpr double kFadeSeconds = 16;

    WelcomePage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~WelcomePage() override;

    OnboardingContinueButton* getStartedButton() const { return m_button; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void getStarted();
    void stopMusic();

    MusicManager* m_music;
    std::function<void()> m_onComplete;
    VelmorandineWordmark* m_wordmark;
    OnboardingContinueButton* m_button;
    bool m_appeared = false;
};

} // namespace velm
