#pragma once

#include "modes/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velm {

/// The row rules of the vocabulary page as plain functions over the rows in
/// store order (SettingsTextItem::items) and the ids in the order of the
/// current visit.
namespace VocabularyRows {

/// The rows in visit order: the ids of `sessionOrder` first (first row of
/// an id wins), then every other row in store order. An empty order keeps
/// store order.
QList<SettingsTextItem> ordered(const QList<SettingsTextItem>& storeOrder, const QStringList& sessionOrder);

/// Whether a word, or either side of a replacement, contains `query`
/// (case-insensitive).
bool matches(const SettingsTextItem& row, const QString& query);

/// The rows containing `query` (case-insensitive): a word by itself, a
/// replacement by either side; none for an empty query.
QList<SettingsTextItem> matching(const QList<SettingsTextItem>& rows, const QString& query);

/// The rows containing `query` (case-insensitive): a word by itself, a
/// replacement by either side. An empty query, or one that matches
/// nothing, keeps every row.
QList<SettingsTextItem> filtered(const QList<SettingsTextItem>& rows, const QString& query);

/// The first case-insensitive occurrence of `query` in `text`, as start and
/// length; none for an empty query.
std::optional<std::pair<qsizetype, qsizetype>> match(const QString& text, const QString& query);

/// Drops the ids no row has any more and puts the ids of new rows in front,
/// among themselves in store order.
QStringList updatedSessionOrder(const QStringList& sessionOrder, const QList<SettingsTextItem>& rows);

/// The ids of `rows` in their order.
QStringList ids(const QList<SettingsTextItem>& rows);

/// A replacement text on one line: every line break shows as "↵ ".
QString singleLine(const QString& text);

} // namespace VocabularyRows

} // namespace velm
