#pragma once

#include "database/RecordingTable.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace velm {

class NotificationCenter;
class StatsShareState;
class TypingSpeedTestState;
class UserDefaults;

/// The two statistics queries; blocking, may throw (RecordingStatistics).
class StatsQueries {
public:
    virtual ~StatsQueries() = default;
    virtual RecordingStats weeklyStats(const QDateTime& from, const QDateTime& to, double typingWordsPerMinute) = 0;
    virtual RecordingStats allTimeStats(double typingWordsPerMinute) = 0;
};

/// The figures behind the statistics panel: both ranges loaded together off
/// the main thread and applied together on it, again on every
/// "DBRecordingUpdate".
class WeeklyStatsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAllTime READ isAllTime WRITE setAllTime NOTIFY figuresChanged)
public:
    struct Dependencies {
        StatsQueries& queries;
        UserDefaults& defaults;
        NotificationCenter& bus;
        StatsShareState& shareState;
        TypingSpeedTestState& typingTestState;
        /// The clock and calendar of the week; tests pin them.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QLocale locale = QLocale();
    };

    explicit WeeklyStatsModel(Dependencies dependencies, QObject* parent = nullptr);

    bool isAllTime() const { return m_allTime; }
    void setAllTime(bool allTime);

    const std::optional<RecordingStats>& weeklyStats() const { return m_weekly; }
    const std::optional<RecordingStats>& allTimeStats() const { return m_allTimeFigures; }
    /// The figures of the range on screen.
    const std::optional<RecordingStats>& currentStats() const;
    bool showsShareButton() const;

    /// Starts a load of both ranges; the main thread never waits for it.
    void load();
    /// Loads started and not yet applied or dropped.
    int loadsInFlight() const { return m_inFlight; }

    /// The share button: hands the figures on screen to the share sheet.
    void share();
    /// The gear: asks for the typing-speed test.
    void openTypingTest();

signals:
    void figuresChanged();
    /// A load finished, applied or failed.
    void loadFinished(bool applied);

private:
    Dependencies m_deps;
    bool m_allTime = true;
    std::optional<RecordingStats> m_weekly;
    std::optional<RecordingStats> m_allTimeFigures;
    int m_inFlight = 0;
    quint64 m_loadsStarted = 0;
    quint64 m_appliedSequence = 0;
    /// Its own pool, last: destroying the model waits for a load still
    /// reading through `queries`, which may go right after the model.
    QThreadPool m_loads;
};

} // namespace velm
