/*
 * Finds .desktop files in an ordered list of folders and reads single keys from them. Name and
 * MIME type lookups both walk the folders in that order through the same directory scan, so
 * earlier folders take precedence. Nothing is cached: each lookup lists the folders and reads the
 * files anew.
 */
#include "platform/linux/DesktopFileApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velm {

namespace {

constexpr auto kExtension = "desktop";

QStringList visibleEntries(const QString& directory, bool* ok)
{
    QDir dir(directory);
    *ok = dir.exists() && dir.isReadable();
    if (!*ok)
        return {};
    // Sorting by name makes the order of results, and so the first match, repeatable. Hidden
    // entries are left out because QDir::Hidden is not asked for.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QStringList paths;
    for (const QFileInfo& entry : entries)
        paths.append(entry.filePath());
    return paths;
}

bool isDesktopEntry(const QString& path)
{
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "org.example.Maps.desktop" qualifies; a folder
    // named "x.desktop" does not and is searched as a subfolder instead.
    return info.suffix() == QLatin1String(kExtension) && !info.isDir();
}

} // namespace

QStringList DesktopFileApplications::defaultSearchFolders()
{
    const QString home = QDir::homePath();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME falls back to ~/.local/share.
    const QString userData = QDir::isAbsolutePath(dataHome) ? dataHome : home + QStringLiteral("/.local/share");
    QStringList folders{userData + QStringLiteral("/applications")};
    // XDG_DATA_DIRS in its order; unset or empty means /usr/local/share:/usr/share.
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Relative folders are dropped before the emptiness test, so a list holding nothing else still
    // gets the defaults.
    dataDirs.removeIf([](const QString& folder) { return !QDir::isAbsolutePath(folder); });
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    // cleanPath turns "/usr/share/" into "/usr/share", so both spellings give one folder that
    // removeDuplicates can recognise.
    for (const QString& folder : std::as_const(dataDirs))
        folders << QDir::cleanPath(folder) + QStringLiteral("/applications");
    for (const QString& flatpak : {userData + QStringLiteral("/flatpak/exports/share/applications"),
                                   QStringLiteral("/var/lib/flatpak/exports/share/applications")})
        if (!folders.contains(flatpak))
            folders << flatpak;
    // The first occurrence is the one kept, which preserves precedence.
    folders.removeDuplicates();
    return folders;
}

DesktopFileApplications::DesktopFileApplications(QStringList searchFolders) : m_searchFolders(std::move(searchFolders))
{
}

QStringList DesktopFileApplications::findApplications(const QString& directory) const
{
    bool ok = false;
    const QStringList entries = visibleEntries(directory, &ok);
    QStringList applications;
    for (const QString& entry : entries) {
        if (isDesktopEntry(entry)) {
            applications.append(entry);
        } else if (QFileInfo(entry).isDir()) {
            // One level deep: vendors group their entries in subfolders.
            bool subOk = false;
            for (const QString& inner : visibleEntries(entry, &subOk)) {
                if (isDesktopEntry(inner))
                    applications.append(inner);
            }
        }
    }
    return applications;
}

QString DesktopFileApplications::applicationPath(const QString& name) const
{
    for (const QString& folder : m_searchFolders) {
        for (const QString& entry : findApplications(folder)) {
            // The file name is compared first, which saves opening the file when it already
            // matches.
            if (QFileInfo(entry).completeBaseName() == name || entryName(entry) == name)
                return entry;
        }
    }
    // With no match the result is a conventional path that may not exist: "foo" gives
    // /usr/share/applications/foo.desktop.
    return QStringLiteral("/usr/share/applications/") + name + QLatin1Char('.') + QLatin1String(kExtension);
}

QString DesktopFileApplications::entryName(const QString& desktopFile)
{
    return entryValue(desktopFile, QStringLiteral("Name"));
}

QString DesktopFileApplications::entryValue(const QString& desktopFile, const QString& key)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as "[Desktop Action new]", can have a Name of their own, so keys
            // count only while the main group is open.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inMainGroup && line.startsWith(key)) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // The prefix test also lets "Name[de]=Karten" through; comparing all the text before
            // the first "=" rejects it, while "Name = Maps" still matches. Later "=" signs stay in
            // the value.
            if (equals > 0 && line.left(equals).trimmed() == key)
                return line.mid(equals + 1).trimmed();
        }
    }
    return {};
}

QStringList DesktopFileApplications::applicationsHandling(const QString& mimeType) const
{
    QStringList ids;
    for (const QString& folder : m_searchFolders)
        for (const QString& entry : findApplications(folder)) {
            const QStringList types = entryValue(entry, QStringLiteral("MimeType")).split(QLatin1Char(';'));
            const QString id = QFileInfo(entry).completeBaseName();
            // Whole list items are compared, so "text/x" does not match "text/xml;". An id already
            // found in an earlier folder is not added again.
            if (types.contains(mimeType) && !ids.contains(id))
                ids << id;
        }
    return ids;
}

} // namespace velm
