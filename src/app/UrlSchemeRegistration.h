#pragma once

#include <QString>

namespace velm {

/// Makes this program the user's handler of velmorandine:// links: a desktop
/// entry with the scheme's MIME type in $XDG_DATA_HOME/applications, and the
/// scheme's default application in $XDG_CONFIG_HOME/mimeapps.list, so that
/// `xdg-open velmorandine://record` starts (or reaches) the application.
/// Main thread only.
class UrlSchemeRegistration {
public:
    static constexpr auto kDesktopFileName = "velmorandine.desktop";
    static constexpr auto kSchemeMimeType = "x-scheme-handler/velmorandine";

    /// Empty arguments: the XDG locations and this program.
    explicit UrlSchemeRegistration(QString applicationsFolder = {}, QString mimeAppsList = {}, QString executable = {});

    /// At launch: writes the entry when it is missing or names another
    /// program, and records it as the scheme's default when the user has no
    /// default for the scheme. Failures are logged; returns whether the
    /// registration is in place afterwards.
    bool install();

    QString entryPath() const;
    QString mimeAppsListPath() const { return m_mimeAppsList; }
    /// The desktop entry's text for `executable`, with the icon that
    /// DesktopEntryIcon finds for it.
    static QString desktopEntry(const QString& executable);
    /// `list` with the scheme's default added to its [Default Applications]
    /// group; the same text when it already names a default for the scheme.
    static QString withSchemeDefault(const QString& list);

private:
    bool writeEntry();
    bool writeDefault();

    QString m_applicationsFolder;
    QString m_mimeAppsList;
    QString m_executable;
};

} // namespace velm
