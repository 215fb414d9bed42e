#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace velm {

/// The Icon value of the desktop entries this program writes (the link
/// handler and the autostart entry). An installed program names its icon,
/// which the desktop finds in the hicolor theme of the prefix; a program
/// whose icon theme lies outside the desktop's data folders (a build tree,
/// a prefix the session does not search) gives the icon file's absolute path,
/// so its entries still show the icon.
class DesktopEntryIcon {
public:
    static constexpr auto kIconName = "velmorandine";

    /// The value for the entries that start `executable`, escaped as an
    /// entry's value. `dataFolders`: the
    /// folders the desktop looks for icon themes in; empty means
    /// $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static QString value(const QString& executable, QStringList dataFolders = {});

    /// Where the scalable icon of a program installed as `executable` lies:
    /// <prefix>/share/icons/hicolor/scalable/apps, beside <prefix>/bin.
    static QString installedIconPath(const QString& executable);
    /// The scalable icon the build puts in the build tree.
    static QString buildTreeIconPath();
    /// The icon the program's windows and toasts show: the installed icon
    /// beside `executable`, else the build tree's (their fixed-size PNGs,
    /// the scalable file where those are missing), else the theme's. The
    /// files are read when the icon is first drawn, not by this call.
    static QIcon windowIcon(const QString& executable);
};

} // namespace velm
