#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include <optional>

namespace velm {

class ApplicationActivation;
class ApplicationLauncher;
class FrontmostApplicationSource;
class InstalledApplications;
class Pasteboard;
struct MeetingNoteExport;

/// How a note travels to another application.
enum class MeetingNoteTransferStyle { file, markdownText };

/// The applications a note is usually sent to.
enum class MeetingNoteApp { slack, teams, chatGPT, claude, obsidian, notion, notes, mail, gmail };
QString meetingNoteAppRawValue(MeetingNoteApp app);

/// A place a note can be opened in: a known application or any installed one.
struct MeetingNoteDestination {
    QString id; ///< "preset:<app>" or "installed:<desktop entry path>".
    QString name;
    std::optional<QString> assetName;
    std::optional<QString> applicationPath; ///< The installed application's desktop entry.
    std::optional<QUrl> webURL;
    std::optional<MeetingNoteApp> knownApp;
    MeetingNoteTransferStyle transferStyle = MeetingNoteTransferStyle::file;
    bool operator==(const MeetingNoteDestination&) const = default;
};

/// The known applications on this desktop, looked up afresh on every call:
/// desktop entries through the application identity table, "Mail" as the
/// desktop's mailto handler, web apps for the services that have one.
/// "Notes" has no counterpart here and is never offered. Main thread only.
class MeetingNoteApps {
public:
    /// `running` lists the desktop's windows and `activation` brings one
    /// forward; without them running applications are not looked at.
    MeetingNoteApps(const InstalledApplications& installed, QStringList searchFolders, ApplicationLauncher& launcher,
                    FrontmostApplicationSource* running = nullptr, ApplicationActivation* activation = nullptr);

    /// The app-info catalogue's category of an application by its lower-cased
    /// name, for applications the caller gives none for.
    using CatalogueCategory = std::function<std::optional<QString>(const QString&)>;
    void setCatalogueCategory(CatalogueCategory lookup) { m_catalogueCategory = std::move(lookup); }

    /// The quick destinations' groups, one shown per group.
    static const QList<QList<MeetingNoteApp>>& groups();
    static QString fixedDisplayName(MeetingNoteApp app);
    static std::optional<QString> assetName(MeetingNoteApp app);
    static std::optional<QUrl> webURL(MeetingNoteApp app);
    /// The known app an application name stands for ("Microsoft Teams", "google-mail").
    static std::optional<MeetingNoteApp> fromApplicationName(const QString& name);
    static MeetingNoteTransferStyle transferStyle(MeetingNoteApp app);
    /// Markdown text for text editors, document editors and note takers, else a file.
    static MeetingNoteTransferStyle transferStyleForCategory(const std::optional<QString>& category);

    /// The desktop entry of the installed application; none when absent.
    std::optional<QString> installedApplication(MeetingNoteApp app) const;
    /// The fixed name; for Mail the default mail application's own name.
    QString displayName(MeetingNoteApp app) const;
    bool isAvailable(MeetingNoteApp app) const;
    /// The first installed, else the first with a web app, else the first.
    MeetingNoteApp firstAvailable(const QList<MeetingNoteApp>& apps) const;

    MeetingNoteDestination destination(MeetingNoteApp app) const;
    /// A destination for an application given by name (and the category the
    /// app-info catalogue gives it): a known app's preset, or an installed
    /// application's entry; none for a blank name, this application or an
    /// application that is not installed.
    std::optional<MeetingNoteDestination> destination(const QString& applicationName,
                                                      const std::optional<QString>& category = std::nullopt) const;

    /// A destination for an installed application chosen in the application
    /// search, by its name and desktop entry; none for a blank name or this
    /// application's own entry.
    std::optional<MeetingNoteDestination> destination(const QString& applicationName, const QString& desktopFile,
                                                      const std::optional<QString>& category) const;

    /// Starts the destination's application (and brings a window it already
    /// has forward), else opens its web app; false, with the reason, when
    /// neither could be opened.
    bool open(const MeetingNoteDestination& destination, QString* error) const;

private:
    std::optional<QString> installedEntry(const QString& desktopFileId) const;
    std::optional<QString> installedByName(const QString& name) const;
    MeetingNoteTransferStyle styleOf(const QString& name, const std::optional<QString>& category) const;

    const InstalledApplications& m_installed;
    QStringList m_searchFolders;
    ApplicationLauncher& m_launcher;
    FrontmostApplicationSource* m_running;
    ApplicationActivation* m_activation;
    CatalogueCategory m_catalogueCategory;
};

/// Writes the note's file and puts it on the clipboard as a file list
/// (text/uri-list and x-special/gnome-copied-files), so file managers and
/// chat applications paste the file. False when the clipboard refused it:
/// the file's folder is removed again. Throws when the file cannot be written.
bool copyNoteFile(const MeetingNoteExport& note, const QString& exportRoot, Pasteboard& pasteboard);

} // namespace velm
