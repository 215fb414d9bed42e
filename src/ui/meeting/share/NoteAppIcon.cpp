/*
 * Finds and draws a picture for a note destination from three sources, in order: the icon named by
 * the application's desktop entry, a logo from the brand table, and a plain application tile. The
 * constructor settles the first choice and keeps either the icon or an asset name. paint() makes
 * the last one, falling back to the tile when the table does not know the asset.
 */
#include "ui/meeting/share/NoteAppIcon.h"

#include "ui/content/InstalledAppIconIndex.h"
#include "ui/content/LogoTilePainter.h"
#include "ui/content/ProviderLogoTable.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace velm {

namespace {

// The corner of an application tile: the squircle of desktop app icons.
constexpr qreal kTileCornerFraction = 0.225;

} // namespace

NoteAppIcon::NoteAppIcon(const MeetingNoteDestination& destination) : m_scale(scaleFor(destination))
{
    if (destination.applicationPath)
        m_entryIcon = entryIcon(*destination.applicationPath);
    // The asset name is set only when the entry gave no icon.
    if (m_entryIcon.isNull())
        m_asset = assetNameFor(destination);
}

// An empty asset name counts as none. The fallback joins the prefix and the name unchanged, so
// "Notes" becomes "shareNotes".
QString NoteAppIcon::assetNameFor(const MeetingNoteDestination& destination)
{
    if (destination.assetName && !destination.assetName->isEmpty())
        return *destination.assetName;
    return QStringLiteral("share") + destination.name;
}

qreal NoteAppIcon::scaleFor(const MeetingNoteDestination& destination)
{
    return destination.knownApp == MeetingNoteApp::notion ? 0.84 : 1.0;
}

// Returns a null icon on every failure, which is what sends the constructor on to the asset name.
QIcon NoteAppIcon::entryIcon(const QString& desktopFile)
{
    const QString iconName = InstalledAppIconIndex::entryIconName(desktopFile);
    if (iconName.isEmpty())
        return {};
    if (QDir::isAbsolutePath(iconName)) {
        const QImage image = InstalledAppIconIndex::readIconImage(iconName);
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }
    // A relative name is a theme icon's name, never a path.
    if (iconName.contains(QLatin1Char('/')))
        return {};
    QIcon themed = QIcon::fromTheme(iconName);
    // A theme icon can be non-null and still have no picture, so one is requested as a trial;
    // without this the button could stay blank instead of falling back.
    if (themed.isNull() || themed.pixmap(32).isNull())
        return {};
    return themed;
}

void NoteAppIcon::paintGenericTile(QPainter& painter, const QRectF& square, ColorScheme scheme)
{
    // An application with neither an icon of its own nor a vetted logo: a
    // plain application tile, not a letter standing in for a logo.
    const bool dark = scheme == ColorScheme::dark;
    QPainterPath tile;
    const qreal corner = kTileCornerFraction * square.width();
    tile.addRoundedRect(square, corner, corner);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(tile, dark ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white));
    // In a 28-point square the inset is 6.16, which leaves 15.68 points for the symbol.
    const qreal inset = square.width() * 0.22;
    SymbolIcons::paint(painter, square.adjusted(inset, inset, -inset, -inset), QStringLiteral("macwindow"),
                       dark ? QColor(0xE5, 0xE5, 0xEA) : QColor(0x8E, 0x8E, 0x93));
    painter.restore();
}

void NoteAppIcon::paint(QPainter& painter, const QRectF& frame, ColorScheme scheme) const
{
    // The shorter side decides, so the picture stays square and centred in an oblong frame.
    const qreal fit = std::min(frame.width(), frame.height()) * m_scale;
    if (fit <= 0 || isNull())
        return;
    const QRectF square(frame.center().x() - fit / 2, frame.center().y() - fit / 2, fit, fit);
    if (!m_entryIcon.isNull()) {
        // The picture is made at the target's pixels and fitted without
        // distortion; an icon that yields no picture draws nothing.
        const qreal ratio = paintTargetScale(painter);
        // Rounded up so the picture is not short of pixels: 28 points at a ratio of 1.25 asks for
        // 35. The minimum of 1 guards against an empty request.
        const int pixels = std::max(1, int(std::ceil(fit * ratio)));
        QPixmap pixmap = m_entryIcon.pixmap(QSize(pixels, pixels));
        if (pixmap.isNull())
            return;
        // Fits the longer side and centres the other: a 64 x 32 picture in a 28-point square is
        // drawn 28 x 14, starting 7 points down. A picture smaller than requested is enlarged.
        const QSizeF size = QSizeF(pixmap.size()).scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(square.center().x() - size.width() / 2, square.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        painter.restore();
        return;
    }
    if (!ProviderLogoTable::hasBrand(m_asset)) {
        paintGenericTile(painter, square, scheme);
        return;
    }
    // The corner is taken from the fitted size, so a destination drawn smaller keeps the same tile
    // shape.
    LogoTilePainter::paint(painter, square, LogoTilePainter::BrandTile{m_asset, kTileCornerFraction * fit}, scheme);
}

} // namespace velm
