#pragma once

#include "ui/tour/scenes/TourStep.h"

#include <QObject>

namespace velm {

/// What the product surface needs of the tour's sample-meeting playback:
/// being told the step to show, and whether a sample speaker talks now.
/// Main thread only.
class ProductSurfacePlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Moves the sample meeting to `step`'s state; at once, without the
    /// scripted animation, when `animates` is false or `reduceMotion` on.
    virtual void apply(TourStep step, bool animates, bool reduceMotion) = 0;
    /// The surface went off screen: nothing may move until the next apply,
    /// which takes up again where the user left it.
    virtual void suspend() {}
    virtual bool isSpeaking() const = 0;

signals:
    void isSpeakingChanged(bool speaking);
};

} // namespace velm
