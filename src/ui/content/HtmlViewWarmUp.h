#pragma once

#include "ui/content/HtmlViewState.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>

namespace velm {

/// Starts the web engine ahead of the first HTML view, off the path of the
/// launch and of that view: once the launch has finished and the event loop
/// has nothing left to do, it loads a spare page for the first of the views
/// that modes and features in use will show (one hidden page at most), and
/// nothing at all while none is needed.
/// Looked at again when a mode or feature changes. Main thread only.
class HtmlViewWarmUp : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum class State {
        waitingForLaunch,
        waitingForIdle,
        notNeeded,   ///< no view in use needs the engine; it was not started
        warmedUp,    ///< spares were asked for
        unavailable, ///< the engine cannot start here (the views say why)
    };
    Q_ENUM(State)

    /// The options of the views that modes and features in use show, the
    /// one whose first content matters most first; empty when none is in
    /// use. Asked at the idle moment, not before.
    using NeededViews = std::function<QList<HtmlViewOptions>()>;
    /// Starts the engine and a spare for one view's options; false when the
    /// engine cannot start.
    using Prepare = std::function<bool(const HtmlViewOptions&)>;

    /// `prepare` is HtmlViewModule::prepare unless given (tests).
    explicit HtmlViewWarmUp(NeededViews neededViews, Prepare prepare = {}, QObject* parent = nullptr);
    ~HtmlViewWarmUp() override;

    /// The launch has finished: warms up at the next idle moment.
    void launchFinished();
    /// A mode or a feature changed: looks again at the next idle moment
    /// (after the launch).
    void reconsider();

    State state() const { return m_state; }
    /// The options spares were asked for, in order.
    const QList<HtmlViewOptions>& prepared() const { return m_prepared; }

signals:
    void stateChanged(velm::HtmlViewWarmUp::State state);

private:
    void waitForIdle();
    void idleReached();
    void run();
    void setState(State state);

    NeededViews m_neededViews;
    Prepare m_prepare;
    QList<HtmlViewOptions> m_prepared;
    QMetaObject::Connection m_idle;
    QTimer m_quiet;
    QElapsedTimer m_waiting;
    State m_state = State::waitingForLaunch;
    bool m_launched = false;
};

} // namespace velm
