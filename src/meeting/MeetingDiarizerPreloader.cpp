/*
 * Runs one load at a time as a coroutine and keeps it in a shared Entry, which holds the stop
 * request, the end event and the result. Showing the screen starts a load, and a meeting's take
 * joins it or starts its own. Hiding the screen starts a timed release. After each suspension the
 * coroutines check a weak reference to m_alive before they touch a member, because the preloader
 * may be gone by then. A generation counter outdates releases that still wait, and a count of
 * active consumers holds back one that is due.
 */
#include "meeting/MeetingDiarizerPreloader.h"

#include "diarization/Diarizer.h"
#include "meeting/DiarizationModelSource.h"
#include "meeting/MeetingScheduler.h"
#include "util/CancellationError.h"
#include "util/Logger.h"
#include "util/OneShotEvent.h"

#include <stop_token>

namespace velm {

// One load. When `done` is set, either `pair` or `error` is filled, so a waiter reads them only
// after the event. The load and its waiters share ownership, so the result outlives its removal
// from m_entry.
struct MeetingDiarizerPreloader::Entry {
    QUuid id = QUuid::createUuid();
    QString computeUnits = QStringLiteral("all");
    std::stop_source stop;
    OneShotEvent done;
    std::optional<Pair> pair;
    std::exception_ptr error;
};

MeetingDiarizerPreloader::MeetingDiarizerPreloader(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

MeetingDiarizerPreloader::~MeetingDiarizerPreloader()
{
    // Only asks the load to stop. Its coroutine still runs to its end and finds m_alive expired.
    if (m_entry)
        m_entry->stop.request_stop();
}

std::optional<QString> MeetingDiarizerPreloader::unavailableReason() const
{
    if (const auto unavailable = m_deps.source.unavailable())
        return unavailable->localizedDescription();
    return std::nullopt;
}

void MeetingDiarizerPreloader::setScreenVisible(bool visible)
{
    m_screenVisible = visible;
    // Example: hiding makes the generation 1, and scheduleRelease makes it 2 and waits with 2.
    // Showing the screen after 30 s makes it 3, so the wait ends with 2 against 3 and drops
    // nothing.
    ++m_releaseGeneration; // cancels a pending release
    if (visible)
        preloadIfVisible();
    else
        scheduleRelease();
}

void MeetingDiarizerPreloader::preloadIfVisible()
{
    if (!m_screenVisible || m_deps.source.unavailable())
        return;
    // Returning here queues nothing: the load starts only when this is called again.
    if (!m_deps.meetingIsIdle() || m_deps.isAuthorizingStart())
        return;
    if (m_entry)
        return;
    startLoad();
}

void MeetingDiarizerPreloader::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    // Read before the move: GCC 16 takes the freshly assigned optional for
    // uninitialised when it is read back at once.
    const QString text = message ? *message : QString();
    // Stored before the signal, so a slot that reads message() sees the new text.
    m_message = std::move(message);
    emit messageChanged(text);
}

void MeetingDiarizerPreloader::setReady(bool ready)
{
    if (m_isReady == ready)
        return;
    m_isReady = ready;
    emit isReadyChanged(ready);
}

std::shared_ptr<MeetingDiarizerPreloader::Entry> MeetingDiarizerPreloader::startLoad()
{
    auto entry = std::make_shared<Entry>();
    ++m_loadsStarted;
    setReady(false);
    // The state and m_entry are set before runLoad, which runs at once up to its first suspension
    // and compares its entry with m_entry.
    setMessage(QString::fromUtf8(kPreparingMessage));
    m_entry = entry;
    auto loading = runLoad(entry);
    Q_UNUSED(loading);
    // The local pointer, not m_entry: a load that fails without suspending has already cleared
    // m_entry.
    return entry;
}

QCoro::Task<void> MeetingDiarizerPreloader::runLoad(std::shared_ptr<Entry> entry)
{
    // Taken while the object surely exists; after a co_await `this` may dangle.
    const std::weak_ptr<bool> alive = m_alive;
    const std::stop_token stop = entry->stop.get_token();
    try {
        updateMessage(QString::fromUtf8(kPreparingMessage), entry->id);
        auto locating = m_deps.source.ensureModelFolder();
        const QUrl folder = co_await std::move(locating);
        if (alive.expired() || stop.stop_requested())
            throw CancellationError();
        Diarizer::Config systemConfig;
        systemConfig.folder = folder;
        systemConfig.computeUnits = computeUnitsFromRawValue(entry->computeUnits).value_or(ComputeUnits::all);
        // The two channels differ only in the voice activity model, which the microphone alone
        // gets.
        Diarizer::Config microphoneConfig = systemConfig;
        microphoneConfig.microphoneVADModelURL = m_deps.source.microphoneVADModelURL();
        auto system = std::make_shared<Diarizer>(systemConfig, m_deps.source.models());
        auto microphone = std::make_shared<Diarizer>(microphoneConfig, m_deps.source.models());
        updateMessage(QString::fromUtf8(kSystemMessage), entry->id);
        auto loadingSystem = system->load({}, stop);
        co_await std::move(loadingSystem);
        if (alive.expired() || stop.stop_requested())
            throw CancellationError();
        updateMessage(QString::fromUtf8(kMicrophoneMessage), entry->id);
        auto loadingMicrophone = microphone->load({}, stop);
        co_await std::move(loadingMicrophone);
        if (alive.expired() || stop.stop_requested())
            throw CancellationError();
        // Filled only after both models have loaded, so a taker never gets half a pair.
        entry->pair.emplace(std::make_shared<MeetingStreamingDiarizer>(system, m_deps.limits),
                            std::make_shared<MeetingStreamingDiarizer>(microphone, m_deps.limits));
    } catch (...) {
        // Cancellation lands here too and is kept like any failure, for takeDiarizers to rethrow.
        entry->error = std::current_exception();
    }
    // Set even when the preloader is gone or has moved on to another entry, since waiters hold
    // this one and would otherwise wait forever.
    entry->done.set();
    if (alive.expired() || m_entry != entry)
        co_return;
    if (entry->error) {
        // A failed load leaves no entry, so the next preload or take starts afresh. Waiters still
        // read the error from their own pointer.
        discardEntry();
    } else {
        setReady(true);
        setMessage(std::nullopt);
    }
}

void MeetingDiarizerPreloader::updateMessage(const QString& text, const QUuid& id)
{
    // A late text of an earlier load, or one after the load ended, is dropped.
    if (m_entry && m_entry->id == id && !m_isReady && !m_entry->done.isSet())
        setMessage(text);
}

void MeetingDiarizerPreloader::discardEntry()
{
    if (m_entry)
        m_entry->stop.request_stop();
    m_entry.reset();
    setReady(false);
    setMessage(std::nullopt);
}

void MeetingDiarizerPreloader::finishHandoff(const std::shared_ptr<Entry>& entry)
{
    // While the taker waited, the entry may have been discarded or replaced; a newer load must
    // stay.
    if (m_entry == entry)
        discardEntry();
}

QCoro::Task<MeetingDiarizerPreloader::Pair> MeetingDiarizerPreloader::takeDiarizers()
{
    if (const auto unavailable = m_deps.source.unavailable())
        throw *unavailable;
    const std::weak_ptr<bool> alive = m_alive;
    // Outdates any waiting release, and the count below stops one from dropping the entry while
    // this call waits.
    ++m_releaseGeneration;
    ++m_activeConsumers;
    // A load told to stop will most likely end in cancellation, so it is waited out and replaced
    // instead of joined.
    if (m_entry && m_entry->stop.stop_requested()) {
        const std::shared_ptr<Entry> stale = m_entry;
        auto ending = stale->done.wait();
        co_await ending;
        // The count is not lowered here: it went with the object.
        if (alive.expired())
            throw CancellationError();
        if (m_entry == stale)
            discardEntry();
    }
    std::shared_ptr<Entry> entry = m_entry ? m_entry : startLoad();
    logDebug(QStringLiteral("[Meeting] Nemotron preparation handoff: ") +
             (m_isReady ? QStringLiteral("warm") : QStringLiteral("awaiting load")));
    auto waiting = entry->done.wait();
    co_await waiting;
    if (alive.expired())
        throw CancellationError();
    // Removed before the result is returned, so a later meeting loads its own pair. The count
    // drops before the rethrow, so a failed load does not block releases.
    finishHandoff(entry);
    --m_activeConsumers;
    if (entry->error)
        std::rethrow_exception(entry->error);
    co_return *entry->pair;
}

void MeetingDiarizerPreloader::scheduleRelease()
{
    const quint64 generation = ++m_releaseGeneration;
    auto releasing = runRelease(generation);
    Q_UNUSED(releasing);
}

QCoro::Task<void> MeetingDiarizerPreloader::runRelease(quint64 generation)
{
    const std::weak_ptr<bool> alive = m_alive;
    auto sleeping = m_deps.scheduler.sleep(kReleaseSeconds);
    co_await std::move(sleeping);
    if (alive.expired() || generation != m_releaseGeneration || m_screenVisible)
        co_return;
    // A take or a starting meeting may still need the pair, so the whole wait begins again under a
    // new generation.
    if (m_activeConsumers > 0 || m_deps.isAuthorizingStart()) {
        scheduleRelease();
        co_return;
    }
    if (!m_entry)
        co_return;
    const std::shared_ptr<Entry> entry = m_entry;
    entry->stop.request_stop();
    // The entry stays current until its load has ended, so a take in the meantime sees the stop
    // request and waits as well.
    auto ending = entry->done.wait();
    co_await ending;
    // Everything is checked again, because the screen, a take or a starting meeting may have
    // changed it during the wait.
    if (alive.expired() || generation != m_releaseGeneration || m_screenVisible || m_activeConsumers != 0 ||
        m_deps.isAuthorizingStart())
        co_return;
    if (m_entry == entry)
        discardEntry();
}

} // namespace velm
