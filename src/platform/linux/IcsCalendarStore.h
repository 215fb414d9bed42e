#pragma once

#include "platform/CalendarStore.h"

#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <mutex>

namespace velm {

class FolderWatcher;
class SerialExecutor;

/// Calendars kept as iCalendar (.ics) files in one folder, for users without
/// a calendar server. Repeating events (daily, weekly with week days, monthly,
/// yearly; interval, count, until, excluded dates) are expanded in the event's
/// own time zone, so a weekly 09:00 stays at 09:00 across a clock change.
/// Other rules give their first occurrence only. The attendee whose address
/// is one of `ownAddresses` is the user. The files are the user's own, so
/// access is always granted. The folder is read on a worker (at construction
/// and on every change), each time followed by `changed`; until the first
/// read ends there are no events. A file larger than kFileSizeLimit, or one
/// that cannot be read, is skipped and named in `problems`; files past
/// kFolderFileLimit are skipped and counted there. Any thread for
/// `events`.
class IcsCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    IcsCalendarStore(QString folder, QStringList ownAddresses, QObject* parent = nullptr);
    ~IcsCalendarStore() override;

    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::fullAccess; }
    QCoro::Task<bool> requestFullAccess() override;
    std::vector<CalendarStoreEvent> events(const QDateTime& from, const QDateTime& to,
                                           std::stop_token stop = {}) const override;

    /// Reads the folder again on the worker (the watcher calls it on every
    /// change); returns at once.
    void reload();
    /// Reads and watches `folder` from now on (the user data folder moved);
    /// the same folder changes nothing. Main thread only.
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    /// The files the last read skipped, one line each for the user; empty
    /// when every file was read. Main thread only.
    QStringList problems() const { return m_problems; }

    /// Larger calendar files are not read: years of a busy calendar stay
    /// well below it.
    static constexpr qint64 kFileSizeLimit = qint64(32) << 20;
    /// Files of the folder read, in name order; the others are skipped and
    /// counted in one line of `problems`.
    static constexpr int kFolderFileLimit = 2000;
    /// What all the files of the folder may hold together; files past it
    /// (in name order) are skipped and named in `problems`.
    static constexpr qint64 kFolderSizeLimit = qint64(64) << 20;

    /// One VEVENT with its repeat rule.
    struct Event {
        CalendarStoreEvent base; ///< The first occurrence.
        QTimeZone zone;          ///< Wall-clock zone of the repeats.
        QString frequency;       ///< DAILY, WEEKLY, MONTHLY, YEARLY; empty: no repeats
        int interval = 1;
        int count = 0; ///< 0: no limit
        QDateTime until;
        QList<int> weekDays; ///< 1 = Monday
        /// A rule with parts this reader cannot expand (BYMONTHDAY, BYSETPOS,
        /// positions in the month): its first occurrence alone is shown, not
        /// a wrong series.
        bool unsupportedRule = false;
        QSet<qint64> excluded; ///< Excluded starts, milliseconds since 1970.
        /// Starts replaced by a separate VEVENT with RECURRENCE-ID, in
        /// milliseconds since 1970; one set shared by the series of a UID.
        std::shared_ptr<const QSet<qint64>> overridden;
        /// Set on a changed occurrence: it stands for itself and is never
        /// expanded as a series.
        std::optional<QDateTime> recurrenceId;
    };
    /// The events of one calendar file's text. Linear in the text's length.
    static std::vector<Event> parse(const QByteArray& text, const QStringList& ownAddresses);
    /// Occurrences of `events` overlapping [from, to); a series costs the
    /// steps within the window, however long ago it began. A requested
    /// `stop` ends it early with the occurrences found so far.
    static std::vector<CalendarStoreEvent> expand(const std::vector<Event>& events, const QDateTime& from,
                                                  const QDateTime& to, std::stop_token stop = {});

signals:
    /// `problems` changed.
    void problemsChanged();

private:
    QCoro::Task<void> readFolder();
    void watchFolder();

    QString m_folder;
    QStringList m_ownAddresses;
    FolderWatcher* m_watcher = nullptr;
    bool m_reading = false;
    bool m_readAgain = false;
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::vector<Event>> m_events;
    QStringList m_problems;
    /// Reads run one after another, so the last change is the one kept.
    std::unique_ptr<SerialExecutor> m_reader;
};

} // namespace velm
