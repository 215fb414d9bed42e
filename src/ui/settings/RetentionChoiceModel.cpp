/*
 * Holds the retention picker's value and guards the step that deletes recordings. choose() moves
 * from idle to counting while a pool thread counts what would go; a count of zero stores the value
 * at once, a higher one waits in confirming for confirm() or cancel(). Until a value is stored,
 * m_selection may run ahead of the stored setting, and a failed count or a cancel takes it back.
 * Members are touched only outside the worker functions, which receive copies of what they need.
 */
#include "ui/settings/RetentionChoiceModel.h"

#include "database/RecordingRetention.h"
#include "ui/settings/SettingOptionTables.h"
#include "ui/settings/StoredSettingValues.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace velm {

namespace {

/// Runs `work` on the shared pool and hands its result to `done` on the
/// main thread, unless `owner` is gone by then.
template <typename Result>
void runOnWorker(QObject* owner, std::function<Result()> work, std::function<void(Result)> done)
{
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        Result result = work();
        // Posted to the application object and not to the owner, which may be gone by now. The
        // guard is looked at only inside the posted call, on the main thread, and covers the owner
        // alone: whatever `work` points to must last until the job ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

RetentionChoiceModel::RetentionChoiceModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_selection = storedDuration();
}

double RetentionChoiceModel::storedDuration() const
{
    return storedSetting::secondsOr(
        m_deps.defaults, RecordingRetentionOption::kStorageKey,
        RecordingRetentionOption::options().at(RecordingRetentionOption::kDefaultRow).duration);
}

void RetentionChoiceModel::load()
{
    const bool wasEnabled = pickerEnabled();
    m_policy = (m_deps.policy ? m_deps.policy() : std::nullopt).value_or(RetentionPolicy{});
    // Written as a negation so that NaN fails as well; such a policy is replaced as a whole by the
    // default one.
    if (!(m_policy.duration > 0))
        m_policy = RetentionPolicy{};
    if (wasEnabled != pickerEnabled())
        emit pickerEnabledChanged();
    // A running count or an open question keeps its selection. The new policy is already in
    // m_policy, where cancel() finds it.
    if (m_phase != Phase::idle)
        return;
    if (isManaged()) {
        // The organisation's value applies as if the user had chosen it.
        setSelection(m_policy.duration);
        // Takes the same path as a user's choice, count and question included. Once the value is
        // stored, choose() returns early, so later calls of load() do not ask again.
        choose(m_policy.duration);
        return;
    }
    setSelection(storedDuration());
}

QVariantList RetentionChoiceModel::options() const
{
    QVariantList list;
    for (const RecordingRetentionOption& row : RecordingRetentionOption::options())
        list.append(row.duration);
    // A selection outside the table is added at the end so that the picker can show it: if rowOf()
    // knows no row for 12345, the list ends with 12345.
    if (!RecordingRetentionOption::rowOf(m_selection))
        list.append(m_selection);
    return list;
}

void RetentionChoiceModel::choose(double seconds)
{
    // Refuses a second choice while one is in progress, and also negative values and NaN, for
    // which the comparison is false.
    if (m_phase != Phase::idle || !(seconds >= 0))
        return;
    setSelection(seconds);
    if (seconds == storedDuration())
        return;
    setMessage({});
    // Only zero gets here, since negatives were refused above. It is stored without a count and
    // deletes nothing.
    if (!(seconds > 0)) {
        logMessage(QStringLiteral("Retention change: newValue=%1, count=0").arg(seconds, 0, 'f', 1));
        store(seconds);
        return;
    }
    setPhase(Phase::counting);
    // The worker gets the pointer by value and never reads the model, so the RecordingRetention
    // object has to outlive the job.
    const RecordingRetention* retention = m_deps.retention;
    runOnWorker<std::optional<qint64>>(
        this,
        [retention, seconds]() -> std::optional<qint64> {
            if (!retention)
                return std::nullopt;
            const auto candidates = retention->candidatesOlderThan(seconds);
            if (!candidates)
                return std::nullopt;
            return qint64(candidates->size());
        },
        [this, seconds](std::optional<qint64> count) { countFinished(seconds, count); });
}

void RetentionChoiceModel::countFinished(double seconds, std::optional<qint64> count)
{
    if (!count) {
        // Without a count the user cannot consent to a deletion: nothing changes.
        logErrorMessage(QStringLiteral("Retention change: newValue=%1, the count failed").arg(seconds, 0, 'f', 1));
        setPhase(Phase::idle);
        setSelection(storedDuration());
        setMessage(tr("Could not count the recordings this would delete, so the retention was not changed."));
        return;
    }
    logMessage(QStringLiteral("Retention change: newValue=%1, count=%2").arg(seconds, 0, 'f', 1).arg(*count));
    if (*count < 1) {
        setPhase(Phase::idle);
        store(seconds);
        return;
    }
    // The pending values are complete before the phase changes, because a listener of phaseChanged
    // may ask for confirmationText() at once.
    m_pendingDuration = seconds;
    m_pendingCount = *count;
    const auto row = RecordingRetentionOption::rowOf(seconds);
    m_pendingLabel =
        row ? RecordingRetentionOption::options().at(*row).label.toLower() : RecordingRetentionOption::labelOf(seconds);
    setPhase(Phase::confirming);
}

QString RetentionChoiceModel::confirmationText() const
{
    return tr("This will delete %1 recordings older than %2. This action cannot be undone.")
        .arg(m_pendingCount)
        .arg(m_pendingLabel);
}

// The duration is copied first, so the worker does not depend on m_pendingDuration. The model is
// idle again before the deletion ends; deletionFinished reports the number removed later.
void RetentionChoiceModel::confirm()
{
    if (m_phase != Phase::confirming)
        return;
    const double seconds = m_pendingDuration;
    store(seconds);
    setPhase(Phase::idle);
    const RecordingRetention* retention = m_deps.retention;
    runOnWorker<qint64>(
        this,
        [retention, seconds]() -> qint64 { return retention ? retention->deleteRecordingsOlderThan(seconds) : 0; },
        [this](qint64 removed) { emit deletionFinished(removed); });
}

void RetentionChoiceModel::cancel()
{
    if (m_phase != Phase::confirming)
        return;
    setPhase(Phase::idle);
    // Nothing was stored while the question was open, so only the shown value goes back: to the
    // policy's duration when managed, otherwise to the stored one.
    setSelection(isManaged() ? m_policy.duration : storedDuration());
}

void RetentionChoiceModel::store(double seconds)
{
    m_deps.defaults.setValue(QLatin1String(RecordingRetentionOption::kStorageKey), seconds);
}

void RetentionChoiceModel::setSelection(double seconds)
{
    if (m_selection == seconds)
        return;
    m_selection = seconds;
    emit selectionChanged();
}

void RetentionChoiceModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // Read before m_phase changes, so that pickerEnabledChanged goes out only when the answer
    // really differs.
    const bool wasEnabled = pickerEnabled();
    m_phase = phase;
    emit phaseChanged(phase);
    if (wasEnabled != pickerEnabled())
        emit pickerEnabledChanged();
}

void RetentionChoiceModel::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace velm
