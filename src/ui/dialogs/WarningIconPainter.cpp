/*
 * Draws the icon row of a warning card from an IconSpec. paint() saves the painter, branches on
 * the icon's kind and restores the painter at the end; each branch centres its drawing vertically
 * in the row and takes its left edge from rowStart(). Model logos are first laid out by logoFan(),
 * which does no painting, and then drawn in the order it returns. Models come through a lookup
 * function supplied by the caller, so the drawing code doesn't depend on one catalogue.
 */
#include "ui/dialogs/WarningIconPainter.h"

#include "catalog/ModelManager.h"
#include "ui/content/ModelLogo.h"
#include "ui/content/ProviderLogoTable.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/SymbolIcons.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>

namespace velm::WarningIconPainter {

namespace {

// Tilts in degrees, picked by logo index modulo 5, so a sixth logo turns by -8 again. The length
// here and the modulus in logoFan() must change together.
constexpr std::array<qreal, 5> kFanAngles{-8, 5, -4, 7, -6};

/// Symbols drawn as two layers: a base in the second colour and a badge in
/// the first, the base cut away around the badge.
struct PaletteSymbol {
    const char* base;
    const char* badge;
};

// An empty result means the symbol is drawn as a single layer in the first colour. The laptop name
// must match the one that lidClosed() uses, or that warning loses its separately coloured badge.
std::optional<PaletteSymbol> paletteSymbol(const QString& name)
{
    if (name == QLatin1String("laptopcomputer.trianglebadge.exclamationmark") ||
        name == QLatin1String("macbook.trianglebadge.exclamationmark"))
        return PaletteSymbol{"laptopcomputer", "exclamationmark.triangle.fill"};
    return std::nullopt;
}

qreal rowStart(const QRectF& row, qreal width, ContentAlignment alignment)
{
    // Centred content 64 wide in a row from 0 to 300 starts at 150 - 32 = 118. Content wider than
    // the row sticks out equally on both sides.
    return alignment == ContentAlignment::leading ? row.left() : row.center().x() - width / 2;
}

void paintSymbol(QPainter& painter, const QRectF& row, const IconSpec& icon, ContentAlignment alignment,
                 ColorScheme scheme)
{
    // The square is larger than the nominal symbol size: 44 * 1.2 = 52.8.
    const qreal side = kSymbolSize * 1.2;
    const QRectF square(rowStart(row, side, alignment), row.center().y() - side / 2, side, side);
    const QColor first = icon.color.resolved(scheme);
    const QColor second = icon.secondaryColor ? icon.secondaryColor->resolved(scheme) : first;
    const std::optional<PaletteSymbol> layers = paletteSymbol(icon.name);
    if (!layers) {
        SymbolIcons::paint(painter, square, icon.name, first);
        return;
    }
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The layers are composed in an image of their own because the cut-out below erases pixels;
    // done directly on the painter, it would also erase the card behind the symbol. The size is in
    // device pixels: 52.8 at ratio 2 gives 105.6, rounded to 106.
    QImage image((square.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter layer(&image);
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(0, 0), square.size());
        SymbolIcons::paint(layer, local, QString::fromLatin1(layers->base), second);
        const QRectF badge(local.width() * 0.46, local.height() * 0.42, local.width() * 0.54, local.height() * 0.54);
        // Clear a margin around the badge so the two layers read apart.
        layer.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Only the alpha of this image matters for DestinationOut, so black is as good as any
        // opaque colour.
        const QImage cut =
            SymbolIcons::image(QString::fromLatin1(layers->badge), badge.width() * 1.25, Qt::black, scale);
        // Half of 1.25 is 0.625, which keeps the enlarged cut centred on the badge. With a badge
        // 28.5 wide the cut is 35.6 wide, leaving a gap of about 3.6 on each side.
        layer.drawImage(
            QRectF(badge.center() - QPointF(badge.width() * 0.625, badge.height() * 0.625), badge.size() * 1.25), cut);
        // Without this return to normal blending the badge would erase pixels instead of being
        // drawn.
        layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        SymbolIcons::paint(layer, badge, QString::fromLatin1(layers->badge), first);
    }
    painter.drawImage(square, image);
}

void paintModelLogos(QPainter& painter, const QRectF& row, const IconSpec& icon, ContentAlignment alignment,
                     ColorScheme scheme, const ModelLookup& lookup)
{
    const int count = int(icon.ids.size());
    const qreal radius = count == 1 ? 14 : 10;
    for (const LogoPlacement& placement : logoFan(count, row, alignment)) {
        // An unset lookup and an unknown identifier both give an empty model, and the logo is
        // still painted, so the fan keeps its full count.
        const std::optional<Model> model = lookup ? lookup(icon.ids.at(placement.index)) : std::nullopt;
        painter.save();
        // Moving the origin to the tile's centre before rotating makes the tile turn in place. The
        // shadow is drawn in the same turned coordinates, and restoring per logo stops the turns
        // from adding up.
        painter.translate(placement.rect.center());
        painter.rotate(placement.angle);
        const QRectF local(-placement.rect.width() / 2, -placement.rect.height() / 2, placement.rect.width(),
                           placement.rect.height());
        paintSoftShadow(painter, local, radius, 2, QPointF(0, 1), QColor::fromRgbF(0, 0, 0, 0.2f));
        ModelLogo::paint(painter, local, model, IntelligenceProvider::velmorandine(), radius, false, AppTheme::system,
                         scheme);
        painter.restore();
    }
}

} // namespace

QList<LogoPlacement> logoFan(int count, const QRectF& row, ContentAlignment alignment)
{
    QList<LogoPlacement> placements;
    if (count <= 0)
        return placements;
    const qreal side = count == 1 ? kIconSize : kFanLogoSize;
    // Neighbours overlap by 10, so three logos take 3 * 44 - 2 * 10 = 112. Centred in a row from 0
    // to 300 they start at 94, 128 and 162, and the last ends at 206. A single logo is 64 wide and
    // isn't tilted.
    const qreal width = count * side - (count - 1) * kFanOverlap;
    const qreal left = rowStart(row, width, alignment);
    for (int i = count - 1; i >= 0; --i) {
        LogoPlacement placement;
        placement.index = i;
        placement.rect = QRectF(left + i * (side - kFanOverlap), row.center().y() - side / 2, side, side);
        placement.angle = count == 1 ? 0 : kFanAngles[size_t(i % 5)];
        placements.append(placement);
    }
    return placements;
}

ModelLookup builtInModelLookup()
{
    // Captures nothing, so the function can be stored and called at any later time; each call
    // searches the list from the start and returns a copy of the first match.
    return [](const QString& id) -> std::optional<Model> {
        for (const Model& model : ModelManager::allBuiltInModels())
            if (model.id == id)
                return model;
        return std::nullopt;
    };
}

void paintAgentLogo(QPainter& painter, const QRectF& rect, const QString& agent, ColorScheme scheme)
{
    // Until agents have artwork of their own: the logo table's fallback
    // tile with the agent's initial.
    const ProviderLogoStyle style = ProviderLogoTable::style(IntelligenceProvider{agent.toLower(), agent, QString()});
    const QPainterPath tile = continuousRoundedRect(rect, 14);
    painter.save();
    painter.fillPath(tile, style.brandColor.resolved(scheme));
    QFont font = painter.font();
    // Half the tile's height, so 32 for a tile of 64. The lower bound of 1 is there because Qt
    // rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(std::round(rect.height() * 0.5))));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(style.glyphColor.resolved(scheme));
    // "claude-code" gives "C"; an empty or blank identifier gives the question mark below.
    const QString initial = agent.trimmed().left(1).toUpper();
    painter.drawText(rect, Qt::AlignCenter, initial.isEmpty() ? QStringLiteral("?") : initial);
    painter.restore();
}

void paint(QPainter& painter, const QRectF& row, const IconSpec& icon, ContentAlignment alignment, ColorScheme scheme,
           const ModelLookup& lookup)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (icon.kind) {
    case IconSpec::Kind::sfSymbol: paintSymbol(painter, row, icon, alignment, scheme); break;
    case IconSpec::Kind::agentLogo:
        paintAgentLogo(
            painter,
            QRectF(rowStart(row, kIconSize, alignment), row.center().y() - kIconSize / 2, kIconSize, kIconSize),
            icon.name, scheme);
        break;
    case IconSpec::Kind::modelLogos: paintModelLogos(painter, row, icon, alignment, scheme, lookup); break;
    case IconSpec::Kind::none: break;
    }
    painter.restore();
}

} // namespace velm::WarningIconPainter
