#pragma once

#include "ui/onboarding/flow/OnboardingServices.h"
#include "ui/onboarding/flow/OnboardingSteps.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AuroraEdgeGlow;

/// The onboarding window's root: one step at a time, chosen by the stored
/// progress, over the aurora glow (toned on every step but the welcome).
/// Steps move on only through the callbacks it hands the pages; completing
/// the last step records the end, reports it, closes the window and then
/// asks for the settings window. Main thread only.
class OnboardingView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kStepMs = 300;
    static constexpr auto kCompletedEvent = "onboarding_completed";

    /// `close` closes the window that shows the view; may be empty.
    OnboardingView(OnboardingServices services, std::function<void()> close, QWidget* parent = nullptr);
    ~OnboardingView() override;

    void advance();
    void goBack();
    void completeOnboarding();

    OnboardingSteps::Page page() const { return m_page; }
    QWidget* currentPage() const { return m_current; }
    AuroraEdgeGlow& glow() const { return *m_glow; }

signals:
    /// A new page is on screen.
    void pageChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void focusStep(QWidget* page);
    /// Shows the page of the stored progress, fading it in when `animated`.
    void showStoredStep(bool animated);
    QWidget* makePage(OnboardingSteps::Page page, bool fallback);
    void setProgress(qint64 progress, bool animated);

    OnboardingServices m_services;
    std::function<void()> m_close;
    AuroraEdgeGlow* m_glow;
    QPointer<QWidget> m_current;
    OnboardingSteps::Page m_page = OnboardingSteps::Page::welcome;
};

} // namespace velm
