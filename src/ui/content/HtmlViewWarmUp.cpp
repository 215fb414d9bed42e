#include "ui/content/HtmlViewWarmUp.h"

#include "ui/content/HtmlViewModule.h"
#include "util/Logger.h"

#include <QAbstractEventDispatcher>

namespace velm {

namespace {

/// The loop has slept this long with nothing to do: the launch's follow-ups
/// have run.
constexpr int kQuietMs = 100;
/// A window that animates all along never lets the loop sleep that long;
/// the engine then starts at the loop's next wait after this.
constexpr int kLongestWaitMs = 10000;

} // namespace

HtmlViewWarmUp::HtmlViewWarmUp(NeededViews neededViews, Prepare prepare, QObject* parent)
    : QObject(parent), m_neededViews(std::move(neededViews)),
      m_prepare(prepare ? std::move(prepare) : Prepare(&HtmlViewModule::prepare))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &HtmlViewWarmUp::idleReached);
}

HtmlViewWarmUp::~HtmlViewWarmUp()
{
    disconnect(m_idle);
}

void HtmlViewWarmUp::launchFinished()
{
    m_launched = true;
    waitForIdle();
}

void HtmlViewWarmUp::reconsider()
{
    if (m_launched && m_state != State::unavailable)
        waitForIdle();
}

void HtmlViewWarmUp::waitForIdle()
{
    if (m_idle)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    setState(State::waitingForIdle);
    m_waiting.start();
    // Every turn of the loop that may wait restarts the quiet time, so it
    // runs out only when the loop slept all through it.
    m_idle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (m_waiting.elapsed() >= kLongestWaitMs)
            idleReached();
        else
            m_quiet.start();
    });
    m_quiet.start();
}

void HtmlViewWarmUp::idleReached()
{
    disconnect(m_idle);
    m_idle = {};
    m_quiet.stop();
    // Not from inside the dispatcher's signal.
    QTimer::singleShot(0, this, &HtmlViewWarmUp::run);
}

void HtmlViewWarmUp::run()
{
    const QList<HtmlViewOptions> needed = m_neededViews ? m_neededViews() : QList<HtmlViewOptions>();
    // One hidden page at most, each costs the renderer its own memory: the
    // first view of the list gets it.
    bool added = false;
    if (!needed.isEmpty() && !m_prepared.contains(needed.first())) {
        if (!m_prepare(needed.first())) {
            // The module has said why; the views show plain text.
            setState(State::unavailable);
            return;
        }
        m_prepared << needed.first();
        added = true;
    }
    if (m_prepared.isEmpty())
        logMessage("HTML views: none in use, the web engine is not started");
    else if (added)
        logMessage("HTML views: web engine started, a spare page loading");
    setState(m_prepared.isEmpty() ? State::notNeeded : State::warmedUp);
}

void HtmlViewWarmUp::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace velm
