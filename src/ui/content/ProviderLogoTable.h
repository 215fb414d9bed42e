#pragma once

#include "catalog/IntelligenceProvider.h"
#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// A colour that depends on the appearance it is drawn in.
struct AppearanceColor {
    QColor dark;
    QColor light;
    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    static AppearanceColor fixed(const char* hex);
    static AppearanceColor pair(const char* darkHex, const char* lightHex);
};

/// How a provider's tile looks: one row of the brand table.
struct ProviderLogoStyle {
    QString imageName; ///< the glyph asset, "providerOpenAI" ...
    AppearanceColor glyphColor;
    AppearanceColor brandColor;
    bool isCustom = false; ///< the blurred rainbow with the drawing-compass symbol
};

/// The brand table of the provider tiles and the glyphs behind its asset
/// names. A provider matches a row only when all four of its fields equal
/// the catalogue's constant, so a user endpoint named like a public
/// provider on another host gets the last row.
namespace ProviderLogoTable {

/// The providers of the table's rows, in order (the last row has none).
QList<IntelligenceProvider> providers();

/// The row of `provider`, or the last row.
ProviderLogoStyle style(const IntelligenceProvider& provider);
/// The glyph asset of `provider`; the custom provider answers
/// "providerOpenAI", though its tile draws a symbol.
QString imageName(const IntelligenceProvider& provider);

/// The tile of a note destination's brand, by its asset name
/// ("shareSlack", "shareNotion" ...). A name the table does not know gets
/// a neutral grey tile with the name's first letter.
ProviderLogoStyle brandStyle(const QString& assetName);
/// Whether the table has a tile of its own for a destination's brand.
bool hasBrand(const QString& assetName);

/// Where an asset's glyph comes from: a vetted SVG, or else a letter.
struct Glyph {
    QString resource;                        ///< ":/velm/logos/..."; empty for a lettered glyph
    QChar letter;                            ///< drawn when there is no SVG
    std::optional<AppearanceColor> ownColor; ///< drawn in this colour instead of the tint
};
Glyph glyph(const QString& imageName);

} // namespace ProviderLogoTable

} // namespace velm
