/*
 * Resolves an application name to an icon in steps: the entry file is found through
 * InstalledApplications, checked to lie in the watched folders, and its icon name is loaded from
 * the theme or from an image file. Each answer, the generic icon included, is kept in a hash, so
 * repeated paints do not touch the disk. A file system watcher drops all the answers when a folder
 * or an entry in use changes, and the `changed` signal then makes the views ask again.
 */
#include "ui/content/InstalledAppIconIndex.h"

#include "platform/InstalledApplications.h"
#include "ui/kit/SymbolIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QPixmap>

namespace velm {

namespace {

// Entries and images come from other programs, so both are checked against these limits before
// their contents are read in full or decoded.
constexpr qint64 kMaxEntryBytes = 256 * 1024;
constexpr qint64 kMaxIconFileBytes = 8 * 1024 * 1024;
constexpr int kMaxIconEdge = 1024;

// Refuses blank names, names with either kind of slash or a null character, and the two dot names.
bool isAcceptableName(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

// `applications` is kept by reference and must outlive the index. The first watch is set up here,
// before any name is asked for.
InstalledAppIconIndex::InstalledAppIconIndex(const InstalledApplications& applications, QStringList applicationFolders,
                                             QObject* parent)
    : QObject(parent), m_applications(applications), m_folders(std::move(applicationFolders)),
      m_watcher(new QFileSystemWatcher(this))
{
    // The folders are scanned again after every change, so a subfolder that has just appeared is
    // watched too.
    auto changedOnDisk = [this] {
        invalidate();
        watchFolders();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changedOnDisk);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changedOnDisk);
    watchFolders();
}

InstalledAppIconIndex::~InstalledAppIconIndex() = default;

void InstalledAppIconIndex::watchFolders()
{
    // The folders, their direct subfolders (entries are found one level
    // down), and for a folder that does not exist yet its nearest parent,
    // so that its creation is seen.
    QStringList paths;
    // If only /a exists of /a/b/c, /a is watched. When b appears, the change brings us back here
    // and /a/b is added, and so on down to the folder itself. The root is left out.
    for (const QString& folder : m_folders) {
        QDir dir(folder);
        if (dir.exists()) {
            paths.append(dir.absolutePath());
            for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                paths.append(sub.absoluteFilePath());
        } else {
            QString parent = QFileInfo(folder).absolutePath();
            while (!parent.isEmpty() && !QDir(parent).exists() && parent != QLatin1String("/"))
                parent = QFileInfo(parent).absolutePath();
            if (!parent.isEmpty() && parent != QLatin1String("/"))
                paths.append(parent);
        }
    }
    const QStringList watched = m_watcher->directories();
    QStringList missing;
    for (const QString& path : paths) {
        if (!watched.contains(path) && !missing.contains(path))
            missing.append(path);
    }
    // Only new paths are added, and not with an empty list, about which Qt prints a warning.
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

void InstalledAppIconIndex::invalidate()
{
    // The answers go before the signal, so that a listener asking at once gets a fresh search. The
    // entry files are no longer watched either; `resolve` adds each again when its name is next
    // asked for.
    m_answers.clear();
    const QStringList files = m_watcher->files();
    if (!files.isEmpty())
        m_watcher->removePaths(files);
    emit changed();
}

QIcon InstalledAppIconIndex::icon(const QString& name)
{
    if (auto found = m_answers.constFind(name); found != m_answers.constEnd())
        return found->icon;
    // Failures are kept as well: an unknown name costs one search until the next change.
    const Answer answer = resolve(name);
    m_answers.insert(name, answer);
    return answer.icon;
}

bool InstalledAppIconIndex::hasOwnIcon(const QString& name)
{
    // Asked for its side effect: it fills the hash, from which the flag is then read.
    icon(name);
    return m_answers.value(name).own;
}

// Links are resolved on both sides before comparing. For the folder /apps, the files
// /apps/x.desktop and /apps/sub/x.desktop pass and /apps/a/b/x.desktop does not, the same depth
// that `watchFolders` covers. An empty path is no file and is refused.
bool InstalledAppIconIndex::isInsideApplicationFolders(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString parent = info.canonicalPath();
    for (const QString& folder : m_folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            continue;
        if (parent == root || QFileInfo(parent).canonicalPath() == root)
            return true;
    }
    return false;
}

InstalledAppIconIndex::Answer InstalledAppIconIndex::resolve(const QString& name)
{
    const Answer generic{genericIcon(), false};
    // Names come from mode files, possibly written elsewhere: they are only
    // ever compared with the entries, and a name that could step out of a
    // folder is not asked about at all.
    if (!isAcceptableName(name))
        return generic;
    const QString path = m_applications.applicationPath(name);
    if (!isInsideApplicationFolders(path))
        return generic;
    // Watched before it is read, so an entry that has no usable icon now is looked at again once
    // it is edited.
    m_watcher->addPath(path); // an edit of the entry changes the answer
    const QString iconName = entryIconName(path);
    if (iconName.isEmpty())
        return generic;
    if (QDir::isAbsolutePath(iconName)) {
        const QImage image = readIconImage(iconName);
        return image.isNull() ? generic : Answer{QIcon(QPixmap::fromImage(image)), true};
    }
    // Not absolute, yet with a slash: a relative path, which is not a theme name.
    if (iconName.contains(QLatin1Char('/')))
        return generic;
    const QIcon themed = QIcon::fromTheme(iconName);
    // Asking for a picture makes the theme read the file: an icon that
    // cannot be read counts as missing.
    if (themed.isNull() || themed.pixmap(32).isNull())
        return generic;
    return {themed, true};
}

QString InstalledAppIconIndex::entryIconName(const QString& desktopFile)
{
    QFile file(desktopFile);
    if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return {};
    // Other groups, such as those of desktop actions, can have an `Icon` key of their own, which
    // must not be taken for the application's.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine(4096);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !line.startsWith(QLatin1String("Icon")))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The whole key is compared, so `Icon[de]=` is passed over although it starts the same
        // way, while `Icon = editor` gives "editor". The first match ends the search.
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Icon"))
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

QImage InstalledAppIconIndex::readIconImage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIconFileBytes)
        return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead())
        return {};
    // A format that cannot tell its size before decoding is refused, since the edge limit could
    // not be checked.
    if (!size.isValid())
        return {};
    if (size.width() > kMaxIconEdge || size.height() > kMaxIconEdge) {
        // Drawings scale to any size; pictures that large are not icons.
        const QByteArray format = reader.format();
        if (format != "svg" && format != "svgz")
            return {};
        // The drawing is rendered straight at the reduced size: 2048x1024 becomes 1024x512.
        reader.setScaledSize(size.scaled(kMaxIconEdge, kMaxIconEdge, Qt::KeepAspectRatio));
    }
    return reader.read();
}

QIcon InstalledAppIconIndex::genericIcon()
{
    // Made on the first call and kept for the whole process, so a later change of the icon theme
    // does not alter it.
    static const QIcon generic = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        if (!themed.isNull() && !themed.pixmap(32).isNull())
            return themed;
        QIcon drawn;
        // Several sizes, so that QIcon can pick one close to what is asked instead of stretching a
        // single picture.
        for (int side : {16, 32, 64, 128}) {
            const QImage image = SymbolIcons::image(QStringLiteral("macwindow"), side, QColor(0x8E, 0x8E, 0x93));
            drawn.addPixmap(QPixmap::fromImage(image));
        }
        return drawn;
    }();
    return generic;
}

} // namespace velm
