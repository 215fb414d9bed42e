/*
 * Turns a symbol name into a tinted picture in three steps. The name is looked up in a fixed table
 * that gives an icon file in the resources, the file is parsed once into an SVG renderer, and the
 * renderer's output is filled with the wanted colour and kept as an image for later frames.
 * Painting a symbol takes the whole path, with an image made at the painter's own scale. A name or
 * file that can't be resolved ends in a null image, so nothing is drawn.
 */
#include "ui/kit/SymbolIcons.h"

#include "ui/kit/PaintTargetScale.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace velm::SymbolIcons {

namespace {

/// Symbol name of the views → Tabler icon (style-name).
const QHash<QString, QString>& table()
{
    // The match is exact, so each spelling a view uses needs its own entry, even where two share
    // an icon, as "sparkle" and "sparkles" do. The style can't be worked out from a ".fill"
    // suffix: "stop.fill" gives an outline icon, while "macwindow" gives a filled one. The
    // right-hand side is the icon file's name without its extension. If a key is listed twice, the
    // later entry replaces the earlier.
    static const QHash<QString, QString> names{
        {QStringLiteral("magnifyingglass"), QStringLiteral("outline-search")},
        {QStringLiteral("xmark"), QStringLiteral("outline-x")},
        {QStringLiteral("checkmark"), QStringLiteral("outline-check")},
        {QStringLiteral("circle"), QStringLiteral("outline-circle")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("filled-circle-x")},
        {QStringLiteral("star"), QStringLiteral("outline-star")},
        {QStringLiteral("star.fill"), QStringLiteral("filled-star")},
        {QStringLiteral("atom"), QStringLiteral("outline-atom")},
        {QStringLiteral("bolt.fill"), QStringLiteral("filled-bolt")},
        {QStringLiteral("info.circle"), QStringLiteral("outline-info-circle")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("outline-help-circle")},
        {QStringLiteral("lock.fill"), QStringLiteral("filled-lock")},
        {QStringLiteral("compass.drawing"), QStringLiteral("outline-geometry")},
        {QStringLiteral("macwindow"), QStringLiteral("filled-app-window")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("filled-rosette-discount-check")},
        {QStringLiteral("mic.fill"), QStringLiteral("filled-microphone")},
        // The meetings tour's detection picker and calendar row.
        {QStringLiteral("bell.fill"), QStringLiteral("filled-bell")},
        {QStringLiteral("bell.slash.fill"), QStringLiteral("outline-bell-off")},
        {QStringLiteral("calendar"), QStringLiteral("outline-calendar")},
        // The download prompt and the playback picker.
        {QStringLiteral("checkmark.circle"), QStringLiteral("outline-circle-check")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("filled-circle-arrow-down")},
        {QStringLiteral("play.circle"), QStringLiteral("outline-player-play")},
        {QStringLiteral("pause.circle"), QStringLiteral("outline-player-pause")},
        // The recording playback bar and the recording details header.
        {QStringLiteral("play.fill"), QStringLiteral("filled-player-play")},
        {QStringLiteral("pause.fill"), QStringLiteral("filled-player-pause")},
        {QStringLiteral("gobackward"), QStringLiteral("outline-rotate")},
        {QStringLiteral("speaker.wave.1.fill"), QStringLiteral("outline-volume-2")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("outline-volume-3")},
        // The mode types' own symbols, for the mode switcher's rows.
        // The activation picker's categories and its website fallback.
        {QStringLiteral("safari.fill"), QStringLiteral("outline-brand-safari")},
        {QStringLiteral("bubble.left.fill"), QStringLiteral("filled-message")},
        {QStringLiteral("video.fill"), QStringLiteral("filled-video")},
        {QStringLiteral("terminal.fill"), QStringLiteral("outline-terminal-2")},
        {QStringLiteral("paintpalette.fill"), QStringLiteral("filled-palette")},
        {QStringLiteral("sparkles"), QStringLiteral("filled-sparkles")},
        {QStringLiteral("sparkle"), QStringLiteral("filled-sparkles")},
        {QStringLiteral("message.fill"), QStringLiteral("filled-message")},
        {QStringLiteral("envelope.fill"), QStringLiteral("filled-mail")},
        {QStringLiteral("person.2.fill"), QStringLiteral("outline-users")},
        {QStringLiteral("square.dashed"), QStringLiteral("outline-square-dashed")},
        {QStringLiteral("accessibility"), QStringLiteral("filled-accessible")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("outline-volume")},
        {QStringLiteral("speaker.fill"), QStringLiteral("outline-volume-2")},
        // The input-device menu's system-default row and its button without a device.
        {QStringLiteral("speaker.wave.2"), QStringLiteral("outline-volume")},
        {QStringLiteral("headphones"), QStringLiteral("outline-microphone")},
        {QStringLiteral("chevron.down"), QStringLiteral("outline-chevron-down")},
        {QStringLiteral("record.circle"), QStringLiteral("outline-circle-dot")},
        {QStringLiteral("doc.text"), QStringLiteral("outline-file-text")},
        {QStringLiteral("doc"), QStringLiteral("outline-file")},
        {QStringLiteral("photo"), QStringLiteral("outline-photo")},
        {QStringLiteral("tablecells"), QStringLiteral("outline-table")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("outline-code")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("filled-file-text")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("filled-bulb")},
        {QStringLiteral("arrow.down.doc.fill"), QStringLiteral("filled-file-download")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("outline-circle-arrow-down")},
        {QStringLiteral("arrow.right"), QStringLiteral("outline-arrow-right")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("outline-device-laptop")},
        {QStringLiteral("macbook"), QStringLiteral("outline-device-laptop")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("filled-alert-triangle")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("filled-circle-check")},
        {QStringLiteral("sun.min"), QStringLiteral("outline-sun-low")},
        {QStringLiteral("sun.max"), QStringLiteral("outline-sun-high")},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("outline-layout-grid")},
        {QStringLiteral("mic"), QStringLiteral("outline-microphone")},
        {QStringLiteral("moon"), QStringLiteral("outline-moon")},
        {QStringLiteral("backward"), QStringLiteral("outline-player-track-prev")},
        {QStringLiteral("playpause"), QStringLiteral("outline-player-pause")},
        {QStringLiteral("forward"), QStringLiteral("outline-player-track-next")},
        {QStringLiteral("speaker.slash"), QStringLiteral("outline-volume-3")},
        {QStringLiteral("speaker.wave.1"), QStringLiteral("outline-volume-2")},
        {QStringLiteral("speaker.wave.3"), QStringLiteral("outline-volume")},
        {QStringLiteral("delete.left"), QStringLiteral("outline-backspace")},
        {QStringLiteral("arrow.right.to.line"), QStringLiteral("outline-arrow-bar-to-right")},
        {QStringLiteral("return"), QStringLiteral("outline-corner-down-left")},
        {QStringLiteral("shift"), QStringLiteral("outline-arrow-big-up")},
        {QStringLiteral("capslock"), QStringLiteral("outline-arrow-big-up-line")},
        {QStringLiteral("arrow.up"), QStringLiteral("outline-arrow-up")},
        {QStringLiteral("chevron.left"), QStringLiteral("outline-chevron-left")},
        {QStringLiteral("chevron.right"), QStringLiteral("outline-chevron-right")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("outline-arrow-counterclockwise")},
        {QStringLiteral("eye.slash"), QStringLiteral("outline-eye-slash")},
        {QStringLiteral("house.fill"), QStringLiteral("filled-home")},
        {QStringLiteral("text.page.fill"), QStringLiteral("filled-file-text")},
        {QStringLiteral("quote.bubble.fill"), QStringLiteral("filled-message")},
        {QStringLiteral("gear"), QStringLiteral("outline-settings")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("filled-settings")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("outline-share-2")},
        {QStringLiteral("shuffle"), QStringLiteral("outline-arrows-shuffle")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("filled-book")},
        {QStringLiteral("book.fill"), QStringLiteral("outline-book-2")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("filled-info-circle")},
        {QStringLiteral("fossil.shell.fill"), QStringLiteral("outline-history")},
        // The recording window's minimise control and clipboard chip.
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("outline-arrows-diagonal-minimize-2")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("outline-text-scan-2")},
        // The input-device menu's exclude and include controls.
        {QStringLiteral("minus.circle"), QStringLiteral("outline-circle-minus")},
        {QStringLiteral("plus.circle"), QStringLiteral("outline-circle-plus")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("outline-copy")},
        // The Meetings page's set-up button.
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("outline-tool")},
        // The meeting toolbar.
        {QStringLiteral("stop.fill"), QStringLiteral("outline-player-stop")},
        {QStringLiteral("sidebar.right"), QStringLiteral("outline-layout-sidebar-right")},
        {QStringLiteral("ellipsis"), QStringLiteral("outline-dots")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("outline-selector")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("outline-stack-2")},
        {QStringLiteral("plus"), QStringLiteral("outline-plus")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("outline-rotate")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("filled-message")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("outline-copy")},
        {QStringLiteral("trash"), QStringLiteral("outline-trash")},
        {QStringLiteral("trash.fill"), QStringLiteral("filled-trash")},
        {QStringLiteral("arrow.down"), QStringLiteral("outline-arrow-down")},
        {QStringLiteral("cloud"), QStringLiteral("outline-cloud")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("filled-key")},
        {QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("outline-filter-2")},
        {QStringLiteral("text.word.spacing"), QStringLiteral("outline-text-size")},
        {QStringLiteral("waveform"), QStringLiteral("outline-wave-sine")},
        {QStringLiteral("checklist"), QStringLiteral("outline-list-check")},
        {QStringLiteral("chevron.up"), QStringLiteral("outline-chevron-up")},
        {QStringLiteral("building.2"), QStringLiteral("outline-building")},
        {QStringLiteral("globe.americas.fill"), QStringLiteral("outline-world")},
        {QStringLiteral("translate"), QStringLiteral("outline-language")},
        {QStringLiteral("character.book.closed.fill"), QStringLiteral("filled-book")},
        // The model picker's row accessories and its favourites header.
        {QStringLiteral("minus.circle.fill"), QStringLiteral("filled-circle-minus")},
        {QStringLiteral("stop.circle"), QStringLiteral("outline-circle-stop")},
        {QStringLiteral("checkmark.icloud.fill"), QStringLiteral("outline-cloud-check")},
        {QStringLiteral("books.vertical.fill"), QStringLiteral("outline-books")},
    };
    return names;
}

/// The renderer of a symbol, loaded once. The set draws in "currentColor",
/// which this Qt's SVG reader does not know; any colour will do, the tint
/// replaces it.
QSvgRenderer* renderer(const QString& path)
{
    // Keyed by file path rather than symbol name, so symbols that share an icon also share one
    // parsed renderer. Entries are never removed, which keeps a returned pointer valid for the
    // rest of the run; callers borrow it and must not delete it.
    static QHash<QString, QSvgRenderer*> loaded;
    // A stored null is a real answer here: it means the file failed before. Testing the iterator
    // instead of the value tells that case apart from a path not yet tried.
    if (auto found = loaded.constFind(path); found != loaded.constEnd())
        return *found;
    QFile file(path);
    QSvgRenderer* svg = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray data = file.readAll();
        // Every occurrence is swapped in the raw bytes before parsing. The replacement must be
        // opaque, since the tint keeps the alpha of what is drawn: a half-transparent colour here
        // would make the icons half as strong.
        data.replace("currentColor", "#000000");
        svg = new QSvgRenderer(data);
        if (!svg->isValid()) {
            delete svg;
            svg = nullptr;
        }
    }
    // Failures are stored too, so a missing or broken icon costs one attempt and not a file read
    // on every frame. It also means that a failed path is not tried again while the program runs.
    loaded.insert(path, svg);
    return svg;
}

} // namespace

// For "star" the result is ":/velm/icons/tabler/outline-star.svg". The file itself is not checked
// here, so a path can come back for an icon that then fails to load.
QString resourcePath(const QString& symbolName)
{
    const QString name = table().value(symbolName);
    return name.isEmpty() ? QString() : QStringLiteral(":/velm/icons/tabler/%1.svg").arg(name);
}

QStringList knownSymbols()
{
    // A hash hands out its keys in no fixed order, which can differ between runs, so sorting is
    // what makes the list the same each time.
    QStringList names = table().keys();
    names.sort();
    return names;
}

// Looks for a finished image first and only on a miss resolves, renders and tints the symbol.
// Callers get an implicitly shared copy, so changing it leaves the cached one as it was.
QImage image(const QString& symbolName, qreal pointSize, const QColor& color, qreal scale)
{
    // Lists paint the same few symbols on every frame: each tinted size is rendered once.
    thread_local QCache<QString, QImage> rendered(512);
    // Rounding up leaves room for the whole icon at fractional scales: 13 points at 1.5 make 19.5,
    // so 20 pixels. The lower bound of 1 keeps a zero or negative size from asking for an image
    // without pixels, which would come out null and read as an unknown symbol.
    const int side = std::max(1, int(std::ceil(pointSize * scale)));
    // Everything that changes the result is in the key. The side alone isn't enough: 16 points at
    // scale 2 and 32 points at scale 1 both give 32 pixels, but the images differ in device pixel
    // ratio. The colour goes in with its alpha, so tints that differ only in opacity stay apart.
    const QString key = symbolName + QLatin1Char('|') + QString::number(side) + QLatin1Char('|') +
                        QString::number(color.rgba64(), 16) + QLatin1Char('|') + QString::number(scale);
    if (const QImage* cached = rendered.object(key))
        return *cached;
    const QString path = resourcePath(symbolName);
    QSvgRenderer* svg = path.isEmpty() ? nullptr : renderer(path);
    if (!svg)
        return {};
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        // The painter has its own block so that it has finished with the image before the image is
        // changed and copied below.
        QPainter p(&result);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(&p, QRectF(0, 0, side, side));
        // SourceIn paints the colour only as strongly as the pixel beneath is already covered, and
        // drops the colour that was there. A pixel at the icon's edge with half coverage ends up
        // with half the tint's alpha; an empty pixel stays empty. The fill can therefore cover the
        // whole square and still leave just the icon's shape.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(result.rect(), color);
    }
    // Set after drawing, because a painter opened on an image with a ratio of 2 would scale its
    // coordinates and draw the icon twice too large. From here a 32 pixel image at scale 2 counts
    // as 16 points.
    result.setDevicePixelRatio(scale);
    // The cache owns this heap copy and deletes it when it needs room. Each entry has the default
    // cost of 1, so the limit of 512 counts images, whatever their size.
    rendered.insert(key, new QImage(result));
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color)
{
    const qreal scale = paintTargetScale(painter);
    // The shorter side decides, so an icon is not stretched in a wide or tall rectangle.
    const qreal side = std::min(rect.width(), rect.height());
    const QImage glyph = image(symbolName, side, color, scale);
    if (glyph.isNull())
        return;
    // In a rectangle 40 wide and 20 high at the origin, side is 20 and the target starts at x 10,
    // y 0. Drawing into a rectangle rather than at a point also absorbs the rounding up, so a 20
    // pixel image still covers 13 points at scale 1.5.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, glyph);
}

} // namespace velm::SymbolIcons
