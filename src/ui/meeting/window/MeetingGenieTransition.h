#pragma once

#include <genie/GenieShadow.h>

#include <QRectF>

#include <functional>
#include <memory>

class QWidget;

namespace velm {

/// The genie warp as the meeting window's minimise uses it: prepared ahead
/// while the pointer rests on a control, then run. `MotionGenieTransition`
/// runs the motion kit's; tests use a fake. Main thread only.
class MeetingGenieTransition {
public:
    /// A snapshot and overlay made ready ahead of time.
    class Prepared {
    public:
        virtual ~Prepared() = default;
        /// A new snapshot for an unchanged window and pill; false when either changed.
        virtual bool reprime(QWidget* window, const QRectF& pillRect) = 0;
        /// Takes what it put on screen away; harmless twice.
        virtual void cancel() = 0;
    };

    struct Geometry {
        QRectF pillRect; ///< Screen coordinates.
        double windowRadius = 28;
        double pillRadius = 24;
        double duration = 0.5;
        genie::GenieShadow shadow = genie::GenieShadow::keyWindow;
    };

    struct Run {
        Geometry geometry;
        std::shared_ptr<Prepared> prepared;
        /// At 80 % of a collapse.
        std::function<void()> nearEnd;
        /// Once, after it ended; never before the call that started it returned.
        std::function<void()> completion;
    };

    virtual ~MeetingGenieTransition() = default;
    virtual bool isRunning() const = 0;
    virtual std::shared_ptr<Prepared> prepareCollapse(QWidget* window, const Geometry& geometry) = 0;
    virtual std::shared_ptr<Prepared> prepareExpand(QWidget* window, const Geometry& geometry) = 0;
    /// False when it cannot run; the window is then untouched.
    virtual bool collapse(QWidget* window, Run run) = 0;
    virtual bool expand(QWidget* window, Run run) = 0;
};

} // namespace velm
