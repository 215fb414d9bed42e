#include "ui/tour/scenes/DetectionScene.h"

#include "ui/meetingtoasts/MeetingToastModel.h"

#include <QCoreApplication>

namespace velm {

QString DetectionScene::label()
{
    //: Context: onboarding.meetings.tour; Accessibility label of the drawn desktop with the meeting-detected toast.
    return QCoreApplication::translate("DetectionScene", "Meeting detection preview");
}

DetectionScene::DetectionScene(std::unique_ptr<MeetingToastModel> toast, bool animateEntrance, double entranceDelay,
                               MeetingToastEnvironment environment, QWidget* parent)
    : ToastDesktop(*toast, animateEntrance, entranceDelay, label(), std::move(environment), parent)
{
    // A child of the scene: it outlives the toast views, which the widget
    // tree takes down first.
    toast.release()->setParent(this);
}

} // namespace velm
