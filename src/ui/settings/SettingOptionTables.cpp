/*
 * Holds the fixed choices for two duration settings and maps a stored number of seconds back to a
 * row or a label. Each table is built on the first call of its options() and then shared by
 * reference, so the row lookups and labelOf() work on the same rows a picker lists.
 */
#include "ui/settings/SettingOptionTables.h"

#include <QCoreApplication>
#include <QLocale>

namespace velm {

const QList<TimeDelay>& TimeDelay::options()
{
    static const QList<TimeDelay> table = [] {
        const std::pair<const char*, double> rows[] = {
            {QT_TRANSLATE_NOOP("TimeDelay", "10 seconds"), 10},   {QT_TRANSLATE_NOOP("TimeDelay", "30 seconds"), 30},
            {QT_TRANSLATE_NOOP("TimeDelay", "1 minute"), 60},     {QT_TRANSLATE_NOOP("TimeDelay", "2 minutes"), 120},
            {QT_TRANSLATE_NOOP("TimeDelay", "5 minutes"), 300},   {QT_TRANSLATE_NOOP("TimeDelay", "10 minutes"), 600},
            {QT_TRANSLATE_NOOP("TimeDelay", "30 minutes"), 1800}, {QT_TRANSLATE_NOOP("TimeDelay", "1 hour"), 3600},
        };
        QList<TimeDelay> list;
        // Labels are translated here, once: a translator installed after the first call does not
        // change them. The context must match the one in the table's QT_TRANSLATE_NOOP entries.
        for (const auto& [label, seconds] : rows)
            list.append({QUuid::createUuid(), QCoreApplication::translate("TimeDelay", label), seconds});
        return list;
    }();
    return table;
}

std::optional<int> TimeDelay::rowOf(double duration)
{
    const auto& rows = options();
    // Exact comparison works because the rows are whole seconds, which a double holds exactly: 60
    // gives row 2, 61 gives none.
    for (int index = 0; index < rows.size(); ++index)
        if (rows.at(index).duration == duration)
            return index;
    return std::nullopt;
}

const QList<RecordingRetentionOption>& RecordingRetentionOption::options()
{
    static const QList<RecordingRetentionOption> table = [] {
        // Months and years are fixed day counts, so "1 month" is 2592000 seconds whatever the
        // calendar says.
        constexpr double day = 86400;
        const std::pair<const char*, double> rows[] = {
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "Forever"), 0},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "1 day"), day},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "1 week"), 7 * day},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "2 weeks"), 14 * day},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "1 month"), 30 * day},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "6 months"), 180 * day},
            {QT_TRANSLATE_NOOP("RecordingRetentionOption", "1 year"), 365 * day},
        };
        QList<RecordingRetentionOption> list;
        for (const auto& [label, seconds] : rows)
            list.append({QCoreApplication::translate("RecordingRetentionOption", label), seconds});
        return list;
    }();
    return table;
}

std::optional<int> RecordingRetentionOption::rowOf(double duration)
{
    const auto& rows = options();
    for (int index = 0; index < rows.size(); ++index)
        if (rows.at(index).duration == duration)
            return index;
    return std::nullopt;
}

QString RecordingRetentionOption::labelOf(double duration)
{
    if (const auto row = rowOf(duration))
        return options().at(*row).label;
    // Written as a negation so that NaN also lands here, along with negative values, and reads as
    // "Forever".
    if (!(duration > 0))
        return options().at(kDefaultRow).label;
    // Fifteen digits keep large values out of exponent form: 1234567 gives "1234567 seconds",
    // where six digits would give 1.23457e+06.
    return QCoreApplication::translate("RecordingRetentionOption", "%1 seconds")
        .arg(QLocale::c().toString(duration, 'g', 15));
}

} // namespace velm
