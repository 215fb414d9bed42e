#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace velm {

class RecordingRetention;
class UserDefaults;

/// The organisation's retention as the settings page needs it.
struct RetentionPolicy {
    double duration = 0; ///< Seconds; 0 or less: the user decides.
    QString organizationName;
};

/// The "Keep recordings for" choice. A shorter retention that would delete
/// dictations is stored only once the user confirms the count; a count that
/// cannot be read changes nothing. Counting and deleting block, so they run
/// on a worker thread and report back on the main thread; the picker is
/// disabled meanwhile. Main thread only.
class RetentionChoiceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(bool pickerEnabled READ pickerEnabled NOTIFY pickerEnabledChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    enum class Phase { idle, counting, confirming };

    struct Dependencies {
        UserDefaults& defaults;
        /// Null when the recording database is not open.
        const RecordingRetention* retention;
        /// The stored organisation policy; none when absent or unreadable.
        std::function<std::optional<RetentionPolicy>()> policy;
    };

    explicit RetentionChoiceModel(Dependencies dependencies, QObject* parent = nullptr);

    /// The stored retention; wrong kinds and negative values read as 0.
    double storedDuration() const;
    /// When the page comes on screen: the policy's retention or the stored one.
    void load();
    /// The user picked a duration.
    void choose(double seconds);
    /// "Continue": stores the pending retention and deletes on a worker.
    void confirm();
    /// "Cancel": back to the stored retention.
    void cancel();

    double selection() const { return m_selection; }
    /// The table's durations, with a stored duration no row has at the end.
    QVariantList options() const;
    Phase phase() const { return m_phase; }
    bool pickerEnabled() const { return !isManaged() && m_phase == Phase::idle; }
    bool isManaged() const { return m_policy.duration > 0; }
    QString organizationName() const { return m_policy.organizationName; }
    QString message() const { return m_message; }
    qint64 pendingCount() const { return m_pendingCount; }
    double pendingDuration() const { return m_pendingDuration; }
    QString pendingLabel() const { return m_pendingLabel; }
    QString confirmationText() const;

signals:
    void selectionChanged();
    void pickerEnabledChanged();
    void messageChanged();
    void phaseChanged(velm::RetentionChoiceModel::Phase phase);
    /// The deletion after "Continue" ended (for tests and the log).
    void deletionFinished(qint64 removed);

private:
    void setSelection(double seconds);
    void setPhase(Phase phase);
    void setMessage(const QString& message);
    void store(double seconds);
    void countFinished(double seconds, std::optional<qint64> count);

    Dependencies m_deps;
    RetentionPolicy m_policy;
    double m_selection = 0;
    Phase m_phase = Phase::idle;
    QString m_message;
    double m_pendingDuration = 0;
    qint64 m_pendingCount = 0;
    QString m_pendingLabel;
};

} // namespace velm
