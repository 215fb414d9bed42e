#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVariantAnimation;

namespace velm {

class OnboardingContinueButton;
class OnboardingDictationChatWindow;
class OnboardingMiniPill;
class OnboardingSecondaryButton;
class RecordingFailureView;

/// The practice: a real push-to-talk dictation into the practice chat's
/// field. The page records nothing itself; it watches the recording state,
/// "recordingComplete" and the field. A finished dictation whose text
/// reached the focused field (changed and not blank) lands and enables
/// "Continue"; one that finished while the field was not focused asks the
/// user to click it first. "Skip practice" shows 2 s after a finished
/// attempt, restarted by each new one. A dictation whose text was not pasted
/// ("dictationNotPasted") is told in a row above the chat until the user
/// dismisses it or the next dictation starts.
class DictationPage : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kSkipSeconds = 2;

    DictationPage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~DictationPage() override;

    int completedAttempts() const { return m_completedAttempts; }
    bool landed() const { return m_hasTranscript; }
    bool isDictating() const { return m_isDictating; }
    bool isAwaitingPaste() const { return m_awaitingPaste; }
    int coachBeat() const { return m_coachBeat; }
    int landedBeat() const { return m_landedBeat; }
    bool showsSkip() const { return m_showSkip && !m_hasTranscript; }
    QString instruction() const;
    OnboardingDictationChatWindow* chat() const { return m_chat; }
    OnboardingMiniPill* miniPill() const { return m_pill; }
    OnboardingContinueButton* continueButton() const { return m_continue; }
    OnboardingSecondaryButton* skipButton() const { return m_skip; }
    /// Says that a dictation's text was not pasted; hidden when none.
    RecordingFailureView* notPastedNotice() const { return m_notPasted; }

    /// A dictation's result reached the application ("recordingComplete").
    void recordingCompleted();
    /// The recording state changed; `recording` whether it now records.
    void recordingStateChanged(bool recording);

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ensurePushToTalkShortcut();
    void checkLanding();
    void offerSkip();
    void refresh();
    void animatePillShape(bool recording);

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    QLabel* m_heading;
    OnboardingDictationChatWindow* m_chat;
    OnboardingMiniPill* m_pill;
    OnboardingContinueButton* m_continue;
    OnboardingSecondaryButton* m_skip;
    RecordingFailureView* m_notPasted;
    QVariantAnimation* m_shapeAnimation = nullptr;
    std::shared_ptr<DelayScheduler::Handle> m_skipDelay;
    QString m_draftBeforeRecording;
    int m_completedAttempts = 0;
    int m_landedBeat = 0;
    int m_coachBeat = 0;
    bool m_hasTranscript = false;
    bool m_showSkip = false;
    bool m_isDictating = false;
    bool m_awaitingPaste = false;
    bool m_shortcutEnsured = false;
};

} // namespace velm
