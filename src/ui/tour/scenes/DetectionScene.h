#pragma once

#include "ui/meetingtoasts/MeetingToastServices.h"
#include "ui/tour/scenes/ToastDesktop.h"

#include <memory>

namespace velm {

class MeetingToastModel;

/// The detect step's scene: the drawn desktop with the toast of a noticed
/// call, whose model the scene owns for as long as it exists (the tour gives
/// every showing a new scene, so each starts with a fresh toast). Main
/// thread only.
class DetectionScene : public ToastDesktop {
    Q_OBJECT
public:
    static QString label();

    /// `toast`: a model in the detected state, made by the tour with its actions.
    DetectionScene(std::unique_ptr<MeetingToastModel> toast, bool animateEntrance, double entranceDelay,
                   MeetingToastEnvironment environment, QWidget* parent = nullptr);
};

} // namespace velm
