#include "velmomarkdown/EditorFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QThread>

#include <atomic>

namespace velmomarkdown::EditorFonts {

namespace {

// Qt sizes fonts in typographic points at the screen's logical DPI; the
// editor's points are logical pixels, so sizes are converted through it.
// Screens belong to the GUI thread (and go before a worker may end): other
// threads use what the GUI thread read last.
double logicalDpi()
{
    static std::atomic<double> lastRead{96.0};
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        return lastRead;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        if (dpi > 0) {
            lastRead = dpi;
            return dpi;
        }
    }
    return 96.0;
}

// Qt rounds a font's size to whole pixels when it loads the face.
constexpr double kSmallestFacePoints = 0.5;

} // namespace

QFont resized(QFont font, double points)
{
    font.setPointSizeF(std::max(points, 0.01) * 72.0 / logicalDpi());
    // Under half a pixel (hidden markers) no scalable face loads at the size
    // and the face found lacks most characters: with font merging Qt would
    // then load every installed font looking for each one. Such text is
    // never seen, so what is missing stays missing.
    if (points < kSmallestFacePoints) {
        font.setStyleStrategy(QFont::NoFontMerging);
    }
    return font;
}

double points(const QFont& font)
{
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() * logicalDpi() / 72.0;
}

QFont systemFont(double points)
{
    return resized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), points);
}

QFont monospacedFont(double points)
{
    QFont font = resized(QFontDatabase::systemFont(QFontDatabase::FixedFont), points);
    font.setWeight(QFont::Normal);
    return font;
}

bool isInstalled(const QString& name)
{
    // Asked at a readable size: below one pixel QFontInfo names no family at
    // all. Remembered, since every restyle asks for the same few names.
    static QHash<QString, bool> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd()) {
        return *found;
    }
    QFont probe(name);
    probe.setPixelSize(12);
    const bool installed = QFontInfo(probe).family().compare(name, Qt::CaseInsensitive) == 0;
    known.insert(name, installed);
    return installed;
}

QFont named(const QString& name, double points)
{
    if (!name.isEmpty() && isInstalled(name)) {
        return resized(QFont(name), points);
    }
    return systemFont(points);
}

double lineHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

double width(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont addingTraits(QFont font, bool bold, bool italic)
{
    if (bold) {
        font.setBold(true);
    }
    if (italic) {
        font.setItalic(true);
    }
    return font;
}

} // namespace velmomarkdown::EditorFonts
