#include "app/DesktopEntryIcon.h"
#include "util/DeferredIconEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

namespace velm {

namespace {

QString cleanFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

/// A desktop entry's string value: a backslash starts an escape there.
QString escaped(QString path)
{
    return path.replace(u'\\', QStringLiteral("\\\\"));
}

QIcon loadWindowIcon(const QString& executable)
{
    for (const QString& path :
         {DesktopEntryIcon::installedIconPath(executable), DesktopEntryIcon::buildTreeIconPath()}) {
        if (!QFileInfo(path).isFile())
            continue;
        // The theme's fixed sizes beside the scalable icon, at the sizes the
        // X11 backend renders a scalable window icon at: the idle tray
        // program then loads no SVG renderer (some 0.6 MB of it). Read as
        // PNG outright: a reader left to find the format loads every image
        // plugin.
        const QDir theme(QFileInfo(path).absolutePath() + QStringLiteral("/../.."));
        QIcon icon;
        for (const int size : {16, 32, 64, 128}) {
            QImageReader reader(theme.filePath(QStringLiteral("%1x%1/apps/").arg(size) +
                                               QLatin1String(DesktopEntryIcon::kIconName) + QStringLiteral(".png")),
                                QByteArrayLiteral("png"));
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (image.isNull())
                return QIcon(path);
            icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
    return QIcon::fromTheme(QString::fromLatin1(DesktopEntryIcon::kIconName));
}

} // namespace

QString DesktopEntryIcon::installedIconPath(const QString& executable)
{
    const QString programFolder = QFileInfo(executable).absolutePath();
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/icons/hicolor/scalable/apps/") +
                           QLatin1String(kIconName) + QStringLiteral(".svg"));
}

QString DesktopEntryIcon::buildTreeIconPath()
{
    return QStringLiteral(VELM_BUILD_ICON);
}

QIcon DesktopEntryIcon::windowIcon(const QString& executable)
{
    // The idle tray program shows no window: the icon (some 100 kB decoded)
    // waits for the first one drawn.
    return DeferredIconEngine::icon([executable] { return loadWindowIcon(executable); });
}

QString DesktopEntryIcon::value(const QString& executable, QStringList dataFolders)
{
    const QString installed = installedIconPath(executable);
    if (QFileInfo(installed).isFile()) {
        if (dataFolders.isEmpty())
            dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        const QString share = cleanFolder(QFileInfo(executable).absolutePath() + QStringLiteral("/../share"));
        for (const QString& folder : dataFolders) {
            if (cleanFolder(folder) == share)
                return QString::fromLatin1(kIconName);
        }
        return escaped(cleanFolder(installed));
    }
    const QString programFolder = cleanFolder(QFileInfo(executable).absolutePath());
    const QString buildRoot = cleanFolder(QStringLiteral(VELM_BUILD_ROOT));
    if (programFolder.startsWith(buildRoot + u'/') && QFileInfo(buildTreeIconPath()).isFile())
        return escaped(buildTreeIconPath());
    // Installed in a layout of its own (a distribution's package): the
    // theme of the system holds the icon.
    return QString::fromLatin1(kIconName);
}

} // namespace velm
