#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meetingtoasts/MeetingToastServices.h"
#include "ui/tour/scenes/MockDesktop.h"

#include <memory>

namespace velm {

class MeetingToastModel;
class MeetingToastPresenterView;

/// A drawn desktop with the application's real meeting toast in its
/// top-right corner, as the user will see it during a call. Each time the
/// scene is shown (and again when reduced motion changes while it is) the
/// toast vanishes at once, then enters after the entrance delay, or at once
/// without an entrance or with reduced motion; when the scene goes, the
/// toast is hidden and a pending entrance is dropped. The whole scene is one
/// accessible element named by `label`; the toast takes clicks and is seen
/// by assistive technologies only while it is visible. Main thread only.
class ToastDesktop : public MockDesktop {
    Q_OBJECT
public:
    static constexpr qreal kOverhang = 44;
    /// The least room between the scene's leading edge and the card.
    static constexpr int kLeadingInset = 4;

    /// The model must outlive the scene; `environment` gives the toast its
    /// clock and the scene its entrance delay.
    ToastDesktop(MeetingToastModel& toast, bool animateEntrance, double entranceDelay, const QString& label,
                 MeetingToastEnvironment environment, QWidget* parent = nullptr);
    ~ToastDesktop() override;

    MeetingToastModel& toast() const { return m_toast; }
    MeetingToastPresenterView& presenter() const { return *m_presenter; }
    bool isEntrancePending() const { return m_entrance != nullptr; }
    /// The presenter's box in frame coordinates: the drawn desktop's height,
    /// 44 points wider than the desktop on each side, its top 44 points above
    /// the bottom of the top bar.
    QRect presenterBox() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void runEntrance();
    void cancelEntrance();
    void toastVisibilityChanged(bool visible);
    void placePresenter();

    MeetingToastModel& m_toast;
    bool m_animateEntrance;
    double m_entranceDelay;
    MeetingToastEnvironment m_environment;
    MeetingToastPresenterView* m_presenter;
    std::shared_ptr<DelayScheduler::Handle> m_entrance;
};

} // namespace velm
