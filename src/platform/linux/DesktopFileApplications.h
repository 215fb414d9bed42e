#pragma once

#include "platform/InstalledApplications.h"

namespace velm {

/// Applications as freedesktop.org .desktop entries. An entry matches a name
/// by its file name without ".desktop" or by its untranslated Name key.
class DesktopFileApplications final : public InstalledApplications {
public:
    /// The XDG application folders: the user's, /usr/local, /usr, then
    /// Flatpak's exports (user, then system).
    static QStringList defaultSearchFolders();

    explicit DesktopFileApplications(QStringList searchFolders = defaultSearchFolders());

    QStringList findApplications(const QString& directory) const override;
    QString applicationPath(const QString& name) const override;

    /// The untranslated Name of the [Desktop Entry] group; empty when absent.
    static QString entryName(const QString& desktopFile);

private:
    QStringList m_searchFolders;
};

} // namespace velm
