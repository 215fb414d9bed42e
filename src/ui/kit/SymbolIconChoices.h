#pragma once

#include <QStringList>

namespace velm {

/// The symbols a user picks from for a mode's or a meeting template's icon.
namespace SymbolIconChoices {

/// Every choice, in the icon grid's order.
const QStringList& all();

/// What a choice shows, in words, for a screen reader ("star.fill" → "Star").
QString spokenName(const QString& symbol);

} // namespace SymbolIconChoices

} // namespace velm
