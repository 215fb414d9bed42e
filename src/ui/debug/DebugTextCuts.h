#pragma once

#include <QDateTime>
#include <QLocale>
#include <QRectF>
#include <QString>

namespace velm::debugtext {

/// Texts read from other applications are cut in user-perceived characters.
constexpr int kSelectionShown = 500;
constexpr int kValueShown = 100;
constexpr int kContentShown = 500;
/// A focused content above this many characters shows its badge in red.
constexpr int kContentWarning = 10000;
constexpr int kQueueSummaryShown = 60;

qsizetype characterCount(const QString& text);
QString firstCharacters(const QString& text, qsizetype count);
QString lastCharacters(const QString& text, qsizetype count);

/// The selected text panel's box: the first 500 characters.
QString selectionShown(const QString& text);
/// The focused element's value: the first 100, then "..." when longer.
QString valueShown(const QString& text);
/// The language-model context: whole up to 500, else "..." and the last 500.
QString contentShown(const QString& text);
bool contentIsOversized(const QString& text);

/// "x=12, y=-3, w=100, h=20": each value truncated toward zero; a value that
/// is not finite or does not fit shows as "?".
QString frameBadge(const QRectF& frame);
/// The selection range badge "@location±length".
QString rangeBadge(qint64 location, qint64 length);

/// A time of day in `locale` as hour (with the locale's AM/PM marker where it
/// uses one), minutes and seconds, in the local time zone.
QString timeOfDay(const QDateTime& time, const QLocale& locale = QLocale());

} // namespace velm::debugtext
