#pragma once

#include "platform/InstalledApplications.h"

namespace velm {

/// Applications as freedesktop.org .desktop entries. An entry matches a name
/// by its file name without ".desktop" or by its untranslated Name key.
class DesktopFileApplications final : public InstalledApplications {
public:
    /// The XDG application folders: the user's ($XDG_DATA_HOME), those of
    /// $XDG_DATA_DIRS (default /usr/local/share, /usr/share), then Flatpak's
    /// exports (user, then system).
    static QStringList defaultSearchFolders();

    explicit DesktopFileApplications(QStringList searchFolders = defaultSearchFolders());

    QStringList findApplications(const QString& directory) const override;
    QString applicationPath(const QString& name) const override;

    /// The untranslated Name of the [Desktop Entry] group; empty when absent.
    static QString entryName(const QString& desktopFile);
    /// The value of a key of the [Desktop Entry] group; empty when absent.
    static QString entryValue(const QString& desktopFile, const QString& key);
    /// Desktop entry ids (file names without ".desktop") of the applications
    /// whose MimeType lists `mimeType`, in search-folder order, each once.
    QStringList applicationsHandling(const QString& mimeType) const;

private:
    QStringList m_searchFolders;
};

} // namespace velm
