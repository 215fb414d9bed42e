/*
 * Orders, filters and searches vocabulary rows as pure functions over lists, with no state kept
 * between calls. An order of ids passes from updatedSessionOrder, which puts new ids in front, to
 * ordered, which applies it to the stored rows. Searching rests on one case-insensitive substring
 * test, which matching applies to rows and filtered relaxes when nothing is left.
 */
#include "ui/vocabulary/VocabularyRows.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace velm::VocabularyRows {

bool matches(const SettingsTextItem& row, const QString& query)
{
    if (const auto* word = std::get_if<QString>(&row.value))
        return word->contains(query, Qt::CaseInsensitive);
    // A replacement matches on either side; std::get would throw if the value held neither
    // alternative.
    const auto& rule = std::get<Replacement>(row.value);
    return rule.original.contains(query, Qt::CaseInsensitive) || rule.with.contains(query, Qt::CaseInsensitive);
}

QList<SettingsTextItem> ordered(const QList<SettingsTextItem>& storeOrder, const QStringList& sessionOrder)
{
    if (sessionOrder.isEmpty())
        return storeOrder;
    QHash<QString, qsizetype> byID;
    // Walked backwards so that the first row of a shared id wins.
    for (qsizetype i = storeOrder.size() - 1; i >= 0; --i)
        byID.insert(storeOrder.at(i).id(), i);
    QList<SettingsTextItem> result;
    result.reserve(storeOrder.size());
    QSet<QString> emitted;
    for (const QString& id : sessionOrder) {
        const auto found = byID.constFind(id);
        // Ids whose row is gone are skipped, and a repeated id counts once. Store A, B, C with
        // session C, X, A gives C, A, then B from the loop below.
        if (found == byID.constEnd() || emitted.contains(id))
            continue;
        emitted.insert(id);
        result.append(storeOrder.at(*found));
    }
    // Rows the session doesn't name follow in store order. Rows sharing an unnamed id are all
    // kept, since this loop adds nothing to the set.
    for (const SettingsTextItem& row : storeOrder) {
        if (!emitted.contains(row.id()))
            result.append(row);
    }
    return result;
}

QList<SettingsTextItem> matching(const QList<SettingsTextItem>& rows, const QString& query)
{
    if (query.isEmpty())
        return {};
    // Rows are only copied from the first one left out: while every row
    // matches (a query typed on over the last one's matches), the list is
    // shared, not copied row by row.
    const auto miss = std::find_if(rows.cbegin(), rows.cend(),
                                   [&query](const SettingsTextItem& row) { return !matches(row, query); });
    if (miss == rows.cend())
        return rows;
    QList<SettingsTextItem> kept;
    kept.reserve(miss - rows.cbegin());
    kept.append(rows.cbegin(), miss);
    for (auto it = miss + 1; it != rows.cend(); ++it) {
        if (matches(*it, query))
            kept.append(*it);
    }
    return kept;
}

QList<SettingsTextItem> filtered(const QList<SettingsTextItem>& rows, const QString& query)
{
    QList<SettingsTextItem> kept = matching(rows, query);
    // An empty query and one without matches both give every row; call matching to tell a miss
    // apart.
    return kept.isEmpty() ? rows : kept;
}

std::optional<std::pair<qsizetype, qsizetype>> match(const QString& text, const QString& query)
{
    if (query.isEmpty())
        return std::nullopt;
    const qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // Start and length in UTF-16 units: "NET" in "Kubernetes" gives 5 and 3.
    return std::pair{at, query.size()};
}

QStringList updatedSessionOrder(const QStringList& sessionOrder, const QList<SettingsTextItem>& rows)
{
    const QStringList rowIDs = ids(rows);
    const QSet<QString> present(rowIDs.begin(), rowIDs.end());
    QStringList order;
    for (const QString& id : sessionOrder) {
        if (present.contains(id))
            order.append(id);
    }
    QSet<QString> seen(order.begin(), order.end());
    QStringList fresh;
    for (const QString& id : rowIDs) {
        if (!seen.contains(id)) {
            seen.insert(id);
            fresh.append(id);
        }
    }
    // New ids lead, in row order: session B, X with rows A, B, C gives A, C, B.
    return fresh + order;
}

QStringList ids(const QList<SettingsTextItem>& rows)
{
    QStringList result;
    result.reserve(rows.size());
    for (const SettingsTextItem& row : rows)
        result.append(row.id());
    return result;
}

QString singleLine(const QString& text)
{
    QString line = text;
    // Pairs go first, or the next step would turn each into two breaks and so two marks.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(u'\r', u'\n');
    line.replace(QStringLiteral("\n"), QStringLiteral("\u21B5 "));
    return line;
}

} // namespace velm::VocabularyRows
