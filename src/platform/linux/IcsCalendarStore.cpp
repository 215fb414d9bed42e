/*
 * Turns the *.ics files of one folder into the calendar events of a time window. A read runs on
 * m_reader: readCalendarFolder() gives each file to parse(), which yields single events and series
 * not yet expanded. readFolder() then swaps the result into m_events under m_mutex and signals the
 * change. events() takes the current list and lets expand() work out the occurrences that touch
 * the window. m_reading and m_readAgain keep one read running and at most one waiting, for reloads
 * and folder changes alike.
 */
#include "platform/linux/IcsCalendarStore.h"

#include "util/ContentBudget.h"
#include "util/FileUtilities.h"
#include "util/FolderWatcher.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <utility>

namespace velm {

namespace {

// One content line taken apart. Name and parameter names are upper case, so parse() can compare
// them directly; values keep their case.
struct Property {
    QString name;
    QHash<QString, QString> parameters;
    QString value;
};

/// The content lines of a calendar file, unfolded, one at a time: the file
/// is never held a second time, decoded or split whole. A line folded in the
/// middle of a UTF-8 sequence is joined before it is decoded.
class UnfoldedLines {
public:
    explicit UnfoldedLines(const QByteArray& text) : m_text(text) {}

    bool next(QString& line)
    {
        if (m_at >= m_text.size())
            return false;
        QByteArray joined = physicalLine();
        // A line that begins with a space or tab continues the one before, and that one character
        // is dropped: "SUMMARY:Lun" followed by " ch" gives "SUMMARY:Lunch".
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) {
            ++m_at;
            joined += physicalLine();
        }
        line = QString::fromUtf8(joined);
        return true;
    }

private:
    QByteArray physicalLine()
    {
        qsizetype end = m_text.indexOf('\n', m_at);
        if (end < 0)
            end = m_text.size();
        // Drops the CR of a CRLF ending; the first test keeps an empty line from looking at the
        // byte before it.
        const qsizetype stop = end > m_at && m_text[end - 1] == '\r' ? end - 1 : end;
        QByteArray piece = m_text.mid(m_at, stop - m_at);
        // Lands one past the end when the last line has no line feed, which is why next() tests
        // with >=.
        m_at = end + 1;
        return piece;
    }

    // A reference, not a copy: the text has to outlive this object.
    const QByteArray& m_text;
    qsizetype m_at = 0;
};

// Splits "DTSTART;TZID=Europe/Berlin:20240315T093000" into the name DTSTART, the parameter TZID
// and the value after the colon. A line without such a colon gives an empty name, which matches no
// branch in parse().
Property parseProperty(const QString& line)
{
    Property property;
    // The value starts at the first colon outside a quoted parameter value.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[i] == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return property;
    property.value = line.mid(colon + 1);
    const QStringList head = line.left(colon).split(QLatin1Char(';'));
    property.name = head.value(0).toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype equals = head[i].indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString value = head[i].mid(equals + 1);
        // The size test is for a value that is a single quote character, which both starts and
        // ends with one.
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        property.parameters.insert(head[i].left(equals).toUpper(), value);
    }
    return property;
}

// Resolves backslash escapes from left to right: \n and \N become a line feed, any other escaped
// character stands for itself. Both characters are consumed together, so an escaped backslash
// followed by "n" stays a backslash and an "n". A lone backslash at the end is kept.
QString unescapedText(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            text += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

/// A DATE or DATE-TIME value: UTC with "Z", in TZID's zone, else local time.
QDateTime parseDateTime(const QString& value, const QString& tzid, bool* isDate, QTimeZone* zone)
{
    // The missing "T" alone makes a value a date; a VALUE parameter is not consulted.
    if (isDate)
        *isDate = !value.contains(QLatin1Char('T'));
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    if (value.endsWith(QLatin1Char('Z')))
        timeZone = QTimeZone::utc();
    else if (!tzid.isEmpty()) {
        QTimeZone named(tzid.toUtf8());
        // For example, "W. Europe Standard Time" is no IANA name and is mapped to Europe/Berlin.
        if (!named.isValid()) // calendars exported from Windows name zones their own way
            named = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid.toUtf8()));
        if (named.isValid())
            timeZone = named;
        else
            logMessage(QStringLiteral("Calendar file names an unknown time zone; local time used"));
    }
    // Handed back for the series: expand() steps in this zone, and an UNTIL without a zone of its
    // own is read in it.
    if (zone)
        *zone = timeZone;
    if (!value.contains(QLatin1Char('T'))) {
        // A date stands for midnight at its start, in the zone chosen above. Text that does not
        // parse gives an invalid date, which callers test for.
        const QDate date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        return QDateTime(date, QTime(0, 0), timeZone);
    }
    const QDate date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
    // Position 9 is just after the "T": "20240315T093000Z" gives "093000", and the "Z" has already
    // chosen UTC.
    const QTime time = QTime::fromString(value.mid(9, 6), QStringLiteral("HHmmss"));
    return QDateTime(date, time, timeZone);
}

/// An iCalendar DURATION such as "PT1H30M" or "-P1D", in seconds.
std::optional<qint64> parseDuration(const QString& value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-])?P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const auto match = pattern.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Groups that did not match count as 0. "PT1H30M" gives 3600 + 1800 = 5400, and "-P1D" gives
    // -86400.
    const qint64 seconds = match.captured(2).toLongLong() * 7 * 86400 + match.captured(3).toLongLong() * 86400 +
                           match.captured(4).toLongLong() * 3600 + match.captured(5).toLongLong() * 60 +
                           match.captured(6).toLongLong();
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

int weekDayNumber(const QString& code)
{
    static const QStringList days{QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"),
                                  QStringLiteral("TH"), QStringLiteral("FR"), QStringLiteral("SA"),
                                  QStringLiteral("SU")};
    // Monday is 1 and Sunday 7, as in QDate::dayOfWeek. An unknown code gives 0, because indexOf
    // returns -1. Only the last two letters are looked at, so "2TU" gives 2 as well and the caller
    // has to check the length.
    return int(days.indexOf(code.right(2).toUpper())) + 1;
}

// Brings an address into the form used for comparison: no "mailto:", no outer spaces, lower case.
// The constructor applies it to the user's own addresses and parse() to each attendee.
QString addressOf(const QString& value)
{
    QString address = value.trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address = address.mid(7);
    return address.toLower();
}

/// What one read of the folder found.
struct FolderRead {
    std::vector<IcsCalendarStore::Event> events;
    QStringList problems;
};

/// Reads every calendar file of the folder. Any thread.
FolderRead readCalendarFolder(const QString& path, const QStringList& ownAddresses)
{
    FolderRead read;
    const QDir folder(path);
    // What the files read so far hold: the events they give are kept in
    // memory together, so the folder has one budget, not each file its own.
    qint64 budgetLeft = IcsCalendarStore::kFolderSizeLimit;
    // Regular files only: a FIFO or device named *.ics is never opened.
    const QStringList names = folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // The names are sorted, so the same files are chosen at each read of an unchanged folder.
    const int readable = int(std::min<qsizetype>(names.size(), IcsCalendarStore::kFolderFileLimit));
    for (const QString& name : names.mid(0, readable)) {
        const QString path = folder.filePath(name);
        // The size of what a link names, so a link to a huge file is caught before any read.
        const qint64 size = QFileInfo(path).size();
        if (size > IcsCalendarStore::kFileSizeLimit) {
            logMessage(QStringLiteral("Calendar file too large, skipped: ") + name);
            read.problems.append(IcsCalendarStore::tr("“%1” is larger than %2 MB; its events are not shown.")
                                     .arg(name)
                                     .arg(IcsCalendarStore::kFileSizeLimit >> 20));
            continue;
        }
        // Only this file is passed over; a smaller one later in the list may still fit the
        // remaining budget.
        if (size > budgetLeft) {
            logMessage(QStringLiteral("Calendar files together too large, skipped: ") + name);
            read.problems.append(
                IcsCalendarStore::tr("“%1” is not read: the calendar files together are larger than %2 MB; "
                                     "its events are not shown.")
                    .arg(name)
                    .arg(IcsCalendarStore::kFolderSizeLimit >> 20));
            continue;
        }
        QByteArray text;
        try {
            // Bounded again: the file may grow between the look and the read.
            text = readFileContents(path, std::min(IcsCalendarStore::kFileSizeLimit, budgetLeft));
            // Charged with the bytes really read, which may differ from the size seen before.
            budgetLeft -= text.size();
        } catch (const std::exception&) {
            logMessage(QStringLiteral("Calendar file could not be read: ") + name);
            read.problems.append(IcsCalendarStore::tr("“%1” could not be read; its events are not shown.").arg(name));
            continue;
        }
        std::vector<IcsCalendarStore::Event> parsed = IcsCalendarStore::parse(text, ownAddresses);
        read.events.insert(read.events.end(), std::make_move_iterator(parsed.begin()),
                           std::make_move_iterator(parsed.end()));
    }
    if (names.size() > readable) {
        logMessage(QStringLiteral("Calendar folder holds %1 files, the first %2 read").arg(names.size()).arg(readable));
        // Put in front of the messages about single files, since it concerns the whole folder and
        // the list is shortened below.
        read.problems.prepend(IcsCalendarStore::tr("The calendar folder holds %1 files; only the first %2 (by name) "
                                                   "are read, the events of the others are not shown.")
                                  .arg(names.size())
                                  .arg(readable));
    }
    read.problems = ContentBudget::boundedLines(read.problems, ContentBudget::kNoticeLines,
                                                IcsCalendarStore::tr("and %1 more calendar files not read."));
    return read;
}

} // namespace

IcsCalendarStore::IcsCalendarStore(QString folder, QStringList ownAddresses, QObject* parent)
    : CalendarStore(parent), m_folder(std::move(folder)), m_events(std::make_shared<std::vector<Event>>()),
      m_reader(std::make_unique<SerialExecutor>(QStringLiteral("ics-calendar")))
{
    // parse() looks attendees up in this list by exact match, so the entries need the same normal
    // form.
    for (const QString& address : ownAddresses)
        m_ownAddresses.append(addressOf(address));
    watchFolder();
    reload();
}

IcsCalendarStore::~IcsCalendarStore() = default;

QCoro::Task<bool> IcsCalendarStore::requestFullAccess()
{
    // The calendar is a folder of plain files, so there is no permission to ask for.
    co_return true;
}

void IcsCalendarStore::reload()
{
    // A burst of changes (a sync writing thousands of files) gives one read
    // now and one after it, not one per change.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    readFolder();
}

void IcsCalendarStore::watchFolder()
{
    // One watch on the folder sees every file created, replaced or written
    // in it, whatever their number; a watch per file cost the GUI thread
    // time in proportion to the folder.
    delete m_watcher;
    m_watcher = new FolderWatcher(
        m_folder, FolderWatcher::Event::write | FolderWatcher::Event::attrib, false, QStringLiteral("ics-calendar"),
        [this](FolderWatcher::Events) { reload(); }, this);
    m_watcher->start();
}

void IcsCalendarStore::setFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    // Has to be set before watchFolder() and readFolder(), which both take the path from m_folder.
    m_folder = folder;
    watchFolder();
    // A running read still works on the old folder. Marking it for repetition makes readFolder()
    // start again with the new path and drop the old result.
    m_readAgain = m_reading;
    if (!m_reading)
        readFolder();
}

QCoro::Task<void> IcsCalendarStore::readFolder()
{
    // The store may be destroyed while the read is under way; after the wait no member may be
    // touched until this pointer has been checked.
    QPointer<IcsCalendarStore> self(this);
    m_reading = true;
    const QString folder = m_folder;
    // The lambda holds copies of the folder and the addresses, so the reading thread never touches
    // the store's members.
    auto reading = m_reader->run([folder, own = m_ownAddresses] { return readCalendarFolder(folder, own); });
    FolderRead read = co_await reading;
    if (!self)
        co_return;
    m_reading = false;
    // Cleared before the next read starts, so a change that arrives during that read can ask for
    // another. With the folder unchanged, the result at hand is still published below; under
    // steady changes the list thus keeps moving forward.
    if (std::exchange(m_readAgain, false)) {
        readFolder();
        // A read of the folder left behind by a move: the read of the new one follows.
        if (folder != m_folder)
            co_return;
    }
    auto events = std::make_shared<const std::vector<Event>>(std::move(read.events));
    {
        std::lock_guard lock(m_mutex);
        m_events = std::move(events);
    }
    // Emitted after the lock is released, because a slot may call events() at once, and that takes
    // the same mutex.
    emit changed();
    if (read.problems != m_problems) {
        m_problems = std::move(read.problems);
        emit problemsChanged();
    }
}

// Walks the lines once with at most one open event in `current`, then links changed occurrences to
// their series. `ownAddresses` has to be in the form addressOf() gives. Events come out in file
// order, with recurring ones stored once as a rule for expand().
std::vector<IcsCalendarStore::Event> IcsCalendarStore::parse(const QByteArray& text, const QStringList& ownAddresses)
{
    std::vector<Event> events;
    std::optional<Event> current;
    int unexpandedRules = 0;
    qint64 durationSeconds = 0;
    bool hasDuration = false;
    bool inAlarm = false;
    UnfoldedLines lines(text);
    for (QString line; lines.next(line);) {
        const Property property = parseProperty(line);
        if (property.name == QLatin1String("BEGIN") && property.value.toUpper() == QLatin1String("VEVENT")) {
            current.emplace();
            // A duration left over from the previous event must not give this one its end.
            hasDuration = false;
            continue;
        }
        // Skips everything outside an event. This matters for time zone definitions, which carry
        // DTSTART and RRULE lines of their own.
        if (!current)
            continue;
        if (property.name == QLatin1String("BEGIN")) {
            inAlarm = true; // VALARM and other nested components carry no event fields
            continue;
        }
        if (property.name == QLatin1String("END") && property.value.toUpper() != QLatin1String("VEVENT")) {
            inAlarm = false;
            continue;
        }
        if (inAlarm)
            continue;
        CalendarStoreEvent& event = current->base;
        const QString& value = property.value;
        const QString tzid = property.parameters.value(QStringLiteral("TZID"));
        if (property.name == QLatin1String("END")) {
            // Settled only at the end of the event, since DTSTART, DTEND and DURATION may come in
            // any order. With neither an end nor a duration, an all-day event lasts 86400 seconds
            // and a timed one has no length.
            if (!event.end.isValid())
                event.end =
                    hasDuration ? event.start.addSecs(durationSeconds) : event.start.addSecs(event.allDay ? 86400 : 0);
            // An event without a readable start cannot be placed in time and is dropped.
            if (event.start.isValid())
                events.push_back(std::move(*current));
            current.reset();
        } else if (property.name == QLatin1String("UID")) {
            event.identifier = value;
        } else if (property.name == QLatin1String("SUMMARY")) {
            event.title = unescapedText(value);
        } else if (property.name == QLatin1String("DTSTART")) {
            bool isDate = false;
            event.start = parseDateTime(value, tzid, &isDate, &current->zone);
            event.allDay = isDate;
        } else if (property.name == QLatin1String("DTEND")) {
            event.end = parseDateTime(value, tzid, nullptr, nullptr);
        } else if (property.name == QLatin1String("DURATION")) {
            // A duration that cannot be read is ignored, and the event falls back to the default
            // length.
            if (const auto parsed = parseDuration(value)) {
                durationSeconds = *parsed;
                hasDuration = true;
            }
        } else if (property.name == QLatin1String("STATUS")) {
            event.cancelled = value.trimmed().toUpper() == QLatin1String("CANCELLED");
        } else if (property.name == QLatin1String("URL")) {
            const QUrl url(value.trimmed(), QUrl::StrictMode);
            if (url.isValid())
                event.url = url;
        } else if (property.name == QLatin1String("LOCATION")) {
            event.location = unescapedText(value);
        } else if (property.name == QLatin1String("DESCRIPTION")) {
            event.notes = unescapedText(value);
        } else if (property.name == QLatin1String("ATTENDEE")) {
            CalendarStoreAttendee attendee;
            attendee.name = property.parameters.value(QStringLiteral("CN")).trimmed();
            // A match marks the entry as the user's own, so its PARTSTAT tells whether the user
            // declined.
            attendee.isCurrentUser = ownAddresses.contains(addressOf(value));
            attendee.declined =
                property.parameters.value(QStringLiteral("PARTSTAT")).toUpper() == QLatin1String("DECLINED");
            event.attendees.append(attendee);
        } else if (property.name == QLatin1String("RRULE")) {
            // Splits a rule such as FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE. INTERVAL is kept at 1 or
            // more, since stepsBefore() divides by it and expand() would otherwise stay on one
            // date. A COUNT of 0 means no limit to expand(). Parts not handled here, other than
            // WKST, mark the rule as unsupported, so expand() shows the first occurrence instead
            // of wrong dates.
            for (const QString& part : value.split(QLatin1Char(';'))) {
                const QString key = part.section(QLatin1Char('='), 0, 0).toUpper();
                const QString setting = part.section(QLatin1Char('='), 1);
                if (key == QLatin1String("FREQ"))
                    current->frequency = setting.toUpper();
                else if (key == QLatin1String("INTERVAL"))
                    current->interval = std::max(1, setting.toInt());
                else if (key == QLatin1String("COUNT"))
                    current->count = std::max(0, setting.toInt());
                else if (key == QLatin1String("UNTIL"))
                    current->until =
                        parseDateTime(setting, tzid.isEmpty() ? current->zone.id() : tzid, nullptr, nullptr);
                else if (key == QLatin1String("BYDAY"))
                    for (const QString& day : setting.split(QLatin1Char(',')))
                        if (const int number = weekDayNumber(day); number > 0 && day.size() == 2)
                            current->weekDays.append(number);
                        else
                            current->unsupportedRule = true; // "2TU", "-1FR": a position in the month
                else if (key != QLatin1String("WKST"))
                    current->unsupportedRule = true;
            }
            // With BYDAY=TU a monthly rule means every Tuesday of the month, while expand() takes
            // one day per month from the start date.
            if ((current->frequency == QLatin1String("MONTHLY") || current->frequency == QLatin1String("YEARLY")) &&
                !current->weekDays.isEmpty())
                current->unsupportedRule = true;
            if (current->unsupportedRule)
                ++unexpandedRules;
        } else if (property.name == QLatin1String("EXDATE")) {
            // Kept as milliseconds since the epoch, so an exclusion matches its occurrence even if
            // the two are written in different zones.
            for (const QString& date : value.split(QLatin1Char(',')))
                if (const QDateTime excluded = parseDateTime(date, tzid, nullptr, nullptr); excluded.isValid())
                    current->excluded.insert(excluded.toMSecsSinceEpoch());
        } else if (property.name == QLatin1String("RECURRENCE-ID")) {
            current->recurrenceId = parseDateTime(value, tzid, nullptr, nullptr);
        }
    }
    if (unexpandedRules > 0)
        logMessage(QStringLiteral("Calendar file has %1 repeat rule(s) this reader does not expand; "
                                  "only their first occurrences are shown")
                       .arg(unexpandedRules));
    // A changed occurrence replaces the one its series would give at that
    // start. One set per UID, shared by its series: a file of many entries
    // with one UID costs linear time and memory, not quadratic.
    QHash<QString, std::shared_ptr<QSet<qint64>>> overridesByUid;
    // A separate pass, because a changed occurrence may stand before or after its series in the
    // file.
    for (const Event& event : events) {
        if (!event.recurrenceId || !event.recurrenceId->isValid())
            continue;
        std::shared_ptr<QSet<qint64>>& starts = overridesByUid[event.base.identifier];
        if (!starts)
            starts = std::make_shared<QSet<qint64>>();
        starts->insert(event.recurrenceId->toMSecsSinceEpoch());
    }
    for (Event& series : events) {
        // Single events have nothing to replace, and a changed occurrence must not be hidden by
        // its own entry.
        if (series.frequency.isEmpty() || series.recurrenceId)
            continue;
        if (const auto found = overridesByUid.constFind(series.base.identifier); found != overridesByUid.cend())
            series.overridden = *found;
    }
    return events;
}

namespace {

/// Steps of a series that end before the window, jumped over at once, and
/// the occurrences they count towards the rule's COUNT.
struct Skip {
    int steps = 0;
    int produced = 0;
};

/// The steps of `event` whose dates all lie before `before`: a series of
/// years read for one day costs the steps of that day, not of the years.
/// None when a COUNT needs occurrences that cannot be counted without
/// walking them (week days picked, days missing from short months).
Skip stepsBefore(const IcsCalendarStore::Event& event, const QDate& firstDate, const QDate& before)
{
    const qint64 days = firstDate.daysTo(before);
    if (days <= 0)
        return {};
    // Here steps and occurrences are the same number, so a COUNT can be carried across the jump.
    const bool onePerStep = event.weekDays.isEmpty() &&
                            (event.frequency == QLatin1String("DAILY") || event.frequency == QLatin1String("WEEKLY"));
    if (event.count > 0 && !onePerStep)
        return {};
    qint64 steps = 0;
    if (event.frequency == QLatin1String("DAILY")) {
        // From 1 January to 11 January with interval 3 this is 10 / 3 = 3: the 1st, 4th and 7th
        // are skipped and the walk starts on the 10th.
        steps = days / event.interval;
    } else if (event.frequency == QLatin1String("WEEKLY")) {
        // Whole weeks only: the week of `before` itself is walked.
        steps = (days / 7 - 1) / event.interval;
    } else if (event.frequency == QLatin1String("MONTHLY")) {
        // Stops a month early, because the day within the month is not compared. From 31 January
        // to 15 June it counts 5 months and skips 4, so the walk starts with May.
        const qint64 months = qint64(before.year() - firstDate.year()) * 12 + before.month() - firstDate.month();
        steps = (months - 1) / event.interval;
    } else if (event.frequency == QLatin1String("YEARLY")) {
        steps = qint64(before.year() - firstDate.year() - 1) / event.interval;
    }
    // The subtractions above can give a negative number close to the start. The upper bound leaves
    // room for expand() to add its step limit without overflowing an int.
    steps = std::clamp<qint64>(steps, 0, std::numeric_limits<int>::max() / 2);
    // The whole series lies before the window; with `produced` at the count, expand() stops at its
    // first date.
    if (event.count > 0 && steps >= event.count)
        return {int(event.count), int(event.count)};
    // The 0 is never compared with a limit: a series with a COUNT and no fixed yield per step has
    // already returned above.
    return {int(steps), onePerStep ? int(steps) : 0};
}

} // namespace

std::vector<CalendarStoreEvent> IcsCalendarStore::expand(const std::vector<Event>& events, const QDateTime& from,
                                                         const QDateTime& to, std::stop_token stop)
{
    constexpr int kMaxOccurrences = 10000; // bounds a rule without end read over a long interval
    std::vector<CalendarStoreEvent> occurrences;
    // The window includes `from` but not `to`. With `from` at 09:00, an event from 08:00 to 09:00
    // is out, while one of no length at 09:00 is in.
    auto overlaps = [&](const QDateTime& start, const QDateTime& end) {
        return start < to && (end > from || (end == start && start >= from));
    };
    for (const Event& event : events) {
        // Looked at per event and per step: one series alone may take many.
        if (stop.stop_requested())
            break;
        const qint64 length = event.base.start.secsTo(event.base.end);
        // Events without a usable rule, and changed occurrences, are shown once at their own time.
        if (event.frequency.isEmpty() || event.unsupportedRule || event.recurrenceId) {
            if (overlaps(event.base.start, event.base.end))
                occurrences.push_back(event.base);
            continue;
        }
        if (event.base.start >= to || (event.until.isValid() && event.until < from))
            continue;
        // Steps run on the wall clock of the event's zone, so clock changes keep the local time.
        const QDateTime first = event.base.start.toTimeZone(event.zone);
        const QDate firstDate = first.date();
        const QTime wallTime = first.time();
        // Moves the limit back by the event's length plus two days, so that occurrences which
        // began before the window and run into it are still walked. For a three-day event and a
        // window from 10 June the limit is 10 - 3 - 2, the 5th.
        const Skip skip =
            stepsBefore(event, firstDate, from.toTimeZone(event.zone).date().addDays(-(length / 86400) - 2));
        int produced = skip.produced;
        // The limit counts from the first step walked, so an old series gets as many steps as a
        // new one.
        for (int step = skip.steps; step < skip.steps + kMaxOccurrences; ++step) {
            if (step % 256 == 255 && stop.stop_requested())
                break;
            QList<QDate> dates;
            const int n = step * event.interval;
            if (event.frequency == QLatin1String("DAILY")) {
                const QDate date = firstDate.addDays(n);
                if (event.weekDays.isEmpty() || event.weekDays.contains(date.dayOfWeek()))
                    dates.append(date);
            } else if (event.frequency == QLatin1String("WEEKLY")) {
                if (event.weekDays.isEmpty()) {
                    dates.append(firstDate.addDays(qint64(n) * 7));
                } else {
                    // Monday of the week in question: for a start on a Wednesday, day 3, the
                    // offset is 1 - 3 = -2 days.
                    const QDate weekStart = firstDate.addDays(1 - firstDate.dayOfWeek() + qint64(n) * 7);
                    QList<int> days = event.weekDays;
                    // BYDAY may list days in any order. They have to ascend, because the loop
                    // below ends the series at the first date past a limit.
                    std::sort(days.begin(), days.end());
                    // Days of the first week that lie before the series starts are left out and do
                    // not count towards COUNT.
                    for (int day : days)
                        if (const QDate date = weekStart.addDays(day - 1); date >= firstDate)
                            dates.append(date);
                }
            } else if (event.frequency == QLatin1String("MONTHLY")) {
                const QDate date = firstDate.addMonths(n);
                // addMonths shortens 31 January plus one month to the last day of February. The
                // day then differs, and the month is skipped instead of getting a moved
                // occurrence.
                if (date.day() == firstDate.day())
                    dates.append(date);
            } else if (event.frequency == QLatin1String("YEARLY")) {
                const QDate date = firstDate.addYears(n);
                // The same for 29 February, which gives an occurrence only in leap years.
                if (date.day() == firstDate.day())
                    dates.append(date);
            } else {
                dates.append(firstDate); // an unknown rule: the first occurrence alone
                // Ends the step loop after the one date has gone through the checks below.
                step = skip.steps + kMaxOccurrences;
            }
            bool pastEnd = false;
            for (const QDate& date : dates) {
                const QDateTime start = QDateTime(date, wallTime, event.zone);
                // Dates only move forward, so the first one past UNTIL, COUNT or the window ends
                // the whole series.
                if ((event.until.isValid() && start > event.until) || (event.count > 0 && produced >= event.count) ||
                    start >= to) {
                    pastEnd = true;
                    break;
                }
                // Counted before the exclusions, so a removed or replaced occurrence uses up its
                // place: COUNT=5 with one excluded date shows four.
                ++produced;
                const qint64 startMs = start.toMSecsSinceEpoch();
                if (event.excluded.contains(startMs) || (event.overridden && event.overridden->contains(startMs)))
                    continue;
                const QDateTime end = start.addSecs(length);
                if (overlaps(start, end)) {
                    // Everything but the times is the same for each occurrence, the identifier
                    // included.
                    CalendarStoreEvent occurrence = event.base;
                    occurrence.start = start;
                    occurrence.end = end;
                    occurrences.push_back(std::move(occurrence));
                }
            }
            if (pastEnd)
                break;
        }
    }
    return occurrences;
}

std::vector<CalendarStoreEvent> IcsCalendarStore::events(const QDateTime& from, const QDateTime& to,
                                                         std::stop_token stop) const
{
    std::shared_ptr<const std::vector<Event>> events;
    {
        // Only the pointer is copied under the lock. The expansion then works on a list that a
        // finishing read replaces but does not alter, so neither waits for the other.
        std::lock_guard lock(m_mutex);
        events = m_events;
    }
    return expand(*events, from, to, std::move(stop));
}

} // namespace velm
