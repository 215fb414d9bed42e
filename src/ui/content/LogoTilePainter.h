#pragma once

#include "catalog/IntelligenceProvider.h"
#include "shell/AppTheme.h"
#include "ui/kit/ColorScheme.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace velm {

/// Paints the model and provider logo tiles. Each finished tile is kept as
/// an image per look and pixel size, so a repaint is one image draw. Main
/// thread only.
namespace LogoTilePainter {

/// A provider's tile: brand colour, glyph, the grey variant of local
/// Whisper models and the locked layer.
struct ProviderTile {
    IntelligenceProvider provider;
    qreal cornerRadius = 0;
    bool isLocked = false;
    bool isWhisperModel = false;
    qreal scale = 0.75;                   ///< glyph edge over tile side
    AppTheme appTheme = AppTheme::system; ///< only the Whisper variant reads it
};

/// The tile of the maker's own K4 models.
struct K4Tile {
    qreal cornerRadius = 0;
    bool isLocked = false;
};

/// A brand's tile by asset name (ProviderLogoTable::brandStyle), as the
/// note destinations show the applications they open.
struct BrandTile {
    QString imageName;
    qreal cornerRadius = 0;
    qreal scale = 0.62; ///< glyph edge over tile side
};

/// The square a tile takes in `offered`: the shorter side, centred.
QRectF tileSquare(const QRectF& offered);

void paint(QPainter& painter, const QRectF& offered, const ProviderTile& tile, ColorScheme scheme);
void paint(QPainter& painter, const QRectF& offered, const K4Tile& tile);
void paint(QPainter& painter, const QRectF& offered, const BrandTile& tile, ColorScheme scheme);

/// The pie wedge of a download: from 12 o'clock clockwise to `progress`
/// of the full turn, reaching the corners of `rect`.
QPainterPath progressWedge(const QRectF& rect, qreal progress);

/// Drops the kept tiles (tests and benchmarks).
void clearCache();

} // namespace LogoTilePainter

} // namespace velm
