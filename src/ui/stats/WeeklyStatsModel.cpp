/*
 * Loads the weekly and all-time figures on a worker thread and publishes them on the main thread.
 * load() queues both queries on the model's own pool, and the result returns as a queued call that
 * stores it only if it is complete and newer than the last one applied. Changing the range loads
 * nothing: both sets are kept, and currentStats() picks one.
 */
#include "ui/stats/WeeklyStatsModel.h"

#include "ui/stats/StatsFigures.h"
#include "ui/stats/StatsShareState.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace velm {

namespace {

const QString kTypingSpeedKey = QStringLiteral("typingWPM");

struct LoadResult {
    std::optional<RecordingStats> weekly;
    std::optional<RecordingStats> allTime;
};

} // namespace

WeeklyStatsModel::WeeklyStatsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // One thread runs this model's loads one after another, so two of them never call the queries
    // at the same time.
    m_loads.setMaxThreadCount(1);
    m_deps.bus.addObserver(QString(notifications::DBRecordingUpdate), this, [this](const Notification&) { load(); });
}

void WeeklyStatsModel::setAllTime(bool allTime)
{
    if (allTime == m_allTime)
        return;
    m_allTime = allTime;
    emit figuresChanged();
}

const std::optional<RecordingStats>& WeeklyStatsModel::currentStats() const
{
    return m_allTime ? m_allTimeFigures : m_weekly;
}

bool WeeklyStatsModel::showsShareButton() const
{
    return stats::showsShareButton(currentStats());
}

void WeeklyStatsModel::load()
{
    // The clock, locale and defaults are read here, before the worker starts, so it needs none of
    // the model's members.
    const QDateTime now = m_deps.now();
    const QDateTime from = stats::weekStart(now, m_deps.locale);
    const double typingSpeed = stats::typingSpeedForQueries(m_deps.defaults.value(kTypingSpeedKey));
    StatsQueries* queries = &m_deps.queries;
    QPointer<WeeklyStatsModel> guard(this);
    ++m_inFlight;
    const quint64 sequence = ++m_loadsStarted;
    m_loads.start([guard, queries, from, now, typingSpeed, sequence] {
        LoadResult result;
        try {
            RecordingStats weekly = queries->weeklyStats(from, now, typingSpeed);
            RecordingStats allTime = queries->allTimeStats(typingSpeed);
            // Assigned only once both queries have returned: if the second throws, both halves
            // stay empty and no mixed pair can be applied.
            result = {std::move(weekly), std::move(allTime)};
        } catch (...) {
            // The repository logs its own failure; the figures on screen stay.
        }
        // Posted to the application object, which does not depend on the model's life; the guard
        // is then tested on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result, sequence] {
                if (!guard)
                    return;
                // Lowered before the signals, so their receivers see a count without this load.
                --guard->m_inFlight;
                // Loads may finish out of order on the pool: an older pair
                // never replaces a newer one.
                const bool applied = result.weekly && result.allTime && sequence > guard->m_appliedSequence;
                if (applied) {
                    guard->m_appliedSequence = sequence;
                    guard->m_weekly = result.weekly;
                    guard->m_allTimeFigures = result.allTime;
                    emit guard->figuresChanged();
                }
                emit guard->loadFinished(applied);
            },
            Qt::QueuedConnection);
    });
}

void WeeklyStatsModel::share()
{
    const std::optional<RecordingStats>& current = currentStats();
    // Until a load has succeeded there are no figures to hand over.
    if (!current)
        return;
    m_deps.shareState.setPayload(StatsShareState::Payload{*current, m_allTime});
}

void WeeklyStatsModel::openTypingTest()
{
    m_deps.typingTestState.setPresented(true);
}

} // namespace velm
