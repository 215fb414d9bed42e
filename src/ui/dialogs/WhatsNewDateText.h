#pragma once

#include <QDateTime>
#include <QString>

namespace velm {

/// The date line of what's-new cards: "October 15, 2026" in English, else
/// the language's own pattern for a full month, day and year (its best
/// pattern for the skeleton "MMMMdyyyy").
namespace WhatsNewDateText {

QString format(const QDateTime& date, const QString& languageCode);
/// The language of the application's first preferred localization.
QString preferredLanguageCode();

} // namespace WhatsNewDateText

} // namespace velm
