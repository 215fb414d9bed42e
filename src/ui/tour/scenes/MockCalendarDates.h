#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <unicode/uversion.h>

#include <map>
#include <memory>
#include <string>

U_NAMESPACE_BEGIN
class Locale;
class SimpleDateFormat;
U_NAMESPACE_END

namespace velm {

/// The dates, times and name lists of the tour's drawn calendar, in one
/// locale's own forms (ICU's best pattern for each skeleton). A locale ICU
/// does not know is read as en_US, so the picture never falls back to raw
/// patterns. Main thread only.
class MockCalendarDates {
public:
    /// `localeName` as "en_GB" or "de-DE"; empty: the application's locale.
    explicit MockCalendarDates(const QString& localeName = {});
    ~MockCalendarDates();
    MockCalendarDates(const MockCalendarDates&) = delete;
    MockCalendarDates& operator=(const MockCalendarDates&) = delete;

    /// The locale used, as ICU names it ("en_US" after a fallback).
    QString localeName() const;
    bool isRightToLeft() const;

    /// "October 12".
    QString monthAndDay(const QDateTime& date) const;
    /// "2026".
    QString year(const QDateTime& date) const;
    /// "Monday".
    QString weekday(const QDateTime& date) const;
    /// "Monday, Oct 12".
    QString weekdayMonthAndDay(const QDateTime& date) const;
    /// The hour in the locale's hour cycle: "7 AM", "07", "07 Uhr".
    QString hour(const QDateTime& date) const;
    /// "10:15 AM", "10:15".
    QString shortTime(const QDateTime& date) const;
    /// The abbreviated date without the time: "Oct 12, 2026".
    QString abbreviatedDate(const QDateTime& date) const;
    /// A day number in the locale's default digits.
    QString dayNumber(const QDateTime& date) const;

    /// The narrow stand-alone weekday symbols, the locale's first weekday first.
    QStringList narrowWeekdays() const;
    /// The first day of the week, 1 Monday to 7 Sunday (QDate's numbering).
    int firstWeekday() const;
    /// "Ana, Ben, Cy" in the narrow "and" list form of the locale.
    QString narrowList(const QStringList& names) const;

private:
    QString formatSkeleton(const char* skeleton, const QDateTime& date) const;

    std::unique_ptr<icu::Locale> m_locale;
    /// One formatter per skeleton, made on first use.
    mutable std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> m_formats;
};

} // namespace velm
