/*
 * Resolves where a meeting note can go: a known application from a fixed table, or an installed
 * one found by name or desktop entry. Static lookups read a table row by its enum value, while the
 * instance methods add what the desktop reports as installed or running. A name that folds to a
 * known spelling leads to a preset; another name becomes an installed destination whose transfer
 * style follows its category. The finished value then goes to open(), which launches its entry or
 * opens its web address. Copying a note's file to the clipboard stands apart and needs no
 * destination.
 */
#include "meeting/share/MeetingNoteDestination.h"

#include "meeting/share/MeetingNoteExport.h"
#include "platform/ApplicationActivation.h"
#include "platform/ApplicationIdentity.h"
#include "platform/ApplicationLauncher.h"
#include "platform/FrontmostApplication.h"
#include "platform/InstalledApplications.h"
#include "platform/Pasteboard.h"
#include "platform/linux/DesktopFileApplications.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace velm {

namespace {

/// Larger desktop entries are skipped, as the other application scans do.
constexpr qint64 kMaximumEntryBytes = 256 * 1024;

// One known application's fixed facts. The strings are literals read back as Latin-1, so they must
// stay within that set. An empty bundle identifier list means no desktop entry can be found
// through the identity table.
struct AppRow {
    MeetingNoteApp app;
    const char* rawValue;
    const char* displayName;
    const char* assetName; ///< Null: none.
    // Tried in order, so the identifier to prefer comes first.
    QList<const char*> bundleIdentifiers;
    const char* webURL; ///< Null: none.
    MeetingNoteTransferStyle transferStyle;
};

const QList<AppRow>& rows()
{
    using S = MeetingNoteTransferStyle;
    // Rows must stand in the order of the MeetingNoteApp enumerators, because row() uses the enum
    // value as the index: mail is 7 and so reads the eighth row. A new enumerator needs its row at
    // the same position. The table is built once, so references into it stay valid.
    static const QList<AppRow> table{
        {MeetingNoteApp::slack,
         "slack",
         "Slack",
         "shareSlack",
         {"com.tinyspeck.slackmacgap"},
         "https://app.slack.com/client",
         S::file},
        {MeetingNoteApp::teams,
         "teams",
         "Teams",
         "shareTeams",
         {"com.microsoft.teams2", "com.microsoft.teams"},
         "https://teams.microsoft.com",
         S::file},
        {MeetingNoteApp::chatGPT,
         "chatGPT",
         "ChatGPT",
         "agentCodex",
         {"com.openai.chat"},
         "https://chatgpt.com",
         S::file},
        {MeetingNoteApp::claude,
         "claude",
         "Claude",
         "agentClaudeCode",
         {"com.anthropic.claudefordesktop"},
         "https://claude.ai",
         S::file},
        {MeetingNoteApp::obsidian, "obsidian", "Obsidian", "shareObsidian", {"md.obsidian"}, nullptr, S::markdownText},
        {MeetingNoteApp::notion,
         "notion",
         "Notion",
         "shareNotion",
         {"notion.id"},
         "https://www.notion.so",
         S::markdownText},
        {MeetingNoteApp::notes, "notes", "Notes", nullptr, {"com.apple.Notes"}, nullptr, S::markdownText},
        {MeetingNoteApp::mail, "mail", "Mail", "shareMail", {"com.apple.mail"}, nullptr, S::file},
        {MeetingNoteApp::gmail, "gmail", "Gmail", "shareGmail", {}, "https://mail.google.com", S::file},
    };
    return table;
}

const AppRow& row(MeetingNoteApp app)
{
    return rows().at(int(app));
}

// Each desktop entry found by a search or named by the system passes through here. A file of
// exactly 262144 bytes still passes; a directory, a missing file or an entry with Hidden=true does
// not. The size is tested before the entry is read, so an oversized file is never parsed.
bool usableEntry(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= kMaximumEntryBytes &&
           DesktopFileApplications::entryValue(path, QStringLiteral("Hidden")) != QLatin1String("true");
}

// Lower-cases and drops spaces, hyphens and underscores, so "Google-Mail" and "google mail" both
// become "googlemail".
QString folded(const QString& name)
{
    QString text = name.toLower();
    text.remove(u' ').remove(u'-').remove(u'_');
    return text;
}

} // namespace

QString meetingNoteAppRawValue(MeetingNoteApp app)
{
    return QString::fromLatin1(row(app).rawValue);
}

// The scan, launcher and both optional pointers are kept without ownership, so they must outlive
// this object. The order of the search folders is their priority: the first folder with a match
// wins.
MeetingNoteApps::MeetingNoteApps(const InstalledApplications& installed, QStringList searchFolders,
                                 ApplicationLauncher& launcher, FrontmostApplicationSource* running,
                                 ApplicationActivation* activation)
    : m_installed(installed), m_searchFolders(std::move(searchFolders)), m_launcher(launcher), m_running(running),
      m_activation(activation)
{
}

const QList<QList<MeetingNoteApp>>& MeetingNoteApps::groups()
{
    // Notes has no counterpart on this desktop and is left out of its group.
    static const QList<QList<MeetingNoteApp>> value{{MeetingNoteApp::slack, MeetingNoteApp::teams},
                                                    {MeetingNoteApp::chatGPT, MeetingNoteApp::claude},
                                                    {MeetingNoteApp::obsidian, MeetingNoteApp::notion},
                                                    {MeetingNoteApp::mail, MeetingNoteApp::gmail}};
    return value;
}

QString MeetingNoteApps::fixedDisplayName(MeetingNoteApp app)
{
    return QString::fromLatin1(row(app).displayName);
}

std::optional<QString> MeetingNoteApps::assetName(MeetingNoteApp app)
{
    const char* name = row(app).assetName;
    return name ? std::optional(QString::fromLatin1(name)) : std::nullopt;
}

std::optional<QUrl> MeetingNoteApps::webURL(MeetingNoteApp app)
{
    const char* url = row(app).webURL;
    return url ? std::optional(QUrl(QString::fromLatin1(url))) : std::nullopt;
}

MeetingNoteTransferStyle MeetingNoteApps::transferStyle(MeetingNoteApp app)
{
    return row(app).transferStyle;
}

MeetingNoteTransferStyle MeetingNoteApps::transferStyleForCategory(const std::optional<QString>& category)
{
    // Compared whole and case-sensitively, so "note taking" or an absent category gives a file.
    static const QStringList textEditing{QStringLiteral("Text Editor (Plain)"), QStringLiteral("Text Editor (Code)"),
                                         QStringLiteral("Document Editor"), QStringLiteral("Note Taking")};
    return category && textEditing.contains(*category) ? MeetingNoteTransferStyle::markdownText
                                                       : MeetingNoteTransferStyle::file;
}

std::optional<MeetingNoteApp> MeetingNoteApps::fromApplicationName(const QString& name)
{
    // Spellings must be written in folded form, or they can never equal the key. The whole name
    // has to match: "Microsoft Teams" folds to "microsoftteams" and is found, while "Slack Beta"
    // folds to "slackbeta" and is not.
    static const QList<std::pair<QStringList, MeetingNoteApp>> spellings{
        {{"slack"}, MeetingNoteApp::slack},
        {{"teams", "microsoftteams", "microsoftteam"}, MeetingNoteApp::teams},
        {{"chatgpt", "openaichat"}, MeetingNoteApp::chatGPT},
        {{"claude", "claudefordesktop"}, MeetingNoteApp::claude},
        {{"obsidian"}, MeetingNoteApp::obsidian},
        {{"notion"}, MeetingNoteApp::notion},
        {{"notes", "applenotes"}, MeetingNoteApp::notes},
        {{"mail", "applemail"}, MeetingNoteApp::mail},
        {{"gmail", "googlemail"}, MeetingNoteApp::gmail},
    };
    const QString key = folded(name);
    for (const auto& [names, app] : spellings)
        if (names.contains(key))
            return app;
    return std::nullopt;
}

MeetingNoteTransferStyle MeetingNoteApps::styleOf(const QString& name, const std::optional<QString>& category) const
{
    // A category from the caller wins over the catalogue. The second test also guards the call
    // below, since calling an empty std::function throws; with neither source the style is a file.
    if (category || !m_catalogueCategory)
        return transferStyleForCategory(category);
    return transferStyleForCategory(m_catalogueCategory(name.toLower()));
}

std::optional<QString> MeetingNoteApps::installedEntry(const QString& desktopFileId) const
{
    // The id is the file name without its last suffix, so "org.example.App.desktop" matches
    // "org.example.App". The match is case-sensitive, and an unusable entry does not end the
    // search: a later folder may still supply the same id.
    for (const QString& folder : m_searchFolders)
        for (const QString& entry : m_installed.findApplications(folder))
            if (QFileInfo(entry).completeBaseName() == desktopFileId && usableEntry(entry))
                return entry;
    return std::nullopt;
}

std::optional<QString> MeetingNoteApps::installedByName(const QString& name) const
{
    // A running application of that name wins; one without a desktop entry
    // sends the search on to the application folders.
    if (m_running)
        for (const RunningApplication& application : m_running->runningApplications())
            if (application.localizedName.compare(name, Qt::CaseInsensitive) == 0) {
                if (!application.desktopFilePath.isEmpty() && usableEntry(application.desktopFilePath))
                    return application.desktopFilePath;
                // Only the first running application of that name is considered.
                break;
            }
    for (const QString& folder : m_searchFolders)
        for (const QString& entry : m_installed.findApplications(folder)) {
            if (!usableEntry(entry))
                continue;
            // Either the file's base name or the name inside the entry may match, ignoring case.
            if (QFileInfo(entry).completeBaseName().compare(name, Qt::CaseInsensitive) == 0 ||
                DesktopFileApplications::entryName(entry).compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
    return std::nullopt;
}

std::optional<QString> MeetingNoteApps::installedApplication(MeetingNoteApp app) const
{
    switch (app) {
    case MeetingNoteApp::gmail:
    case MeetingNoteApp::notes: return std::nullopt;
    case MeetingNoteApp::mail: {
        // Mail is whatever handles mailto links, so it is not looked up by bundle identifier.
        const QString handler = m_launcher.defaultHandler(QStringLiteral("mailto"));
        return !handler.isEmpty() && usableEntry(handler) ? std::optional(handler) : std::nullopt;
    }
    default: break;
    }
    for (const char* bundleIdentifier : row(app).bundleIdentifiers) {
        // Bundle identifiers are translated to desktop file ids; one without a known identity is
        // passed over and the next is tried.
        const ApplicationIdentityEntry* identity = ApplicationIdentity::entry(QString::fromLatin1(bundleIdentifier));
        if (!identity)
            continue;
        for (const QString& id : identity->desktopFileIds)
            if (auto entry = installedEntry(id))
                return entry;
    }
    return std::nullopt;
}

QString MeetingNoteApps::displayName(MeetingNoteApp app) const
{
    if (app == MeetingNoteApp::mail)
        if (const auto entry = installedApplication(app)) {
            // An entry without a name falls back to the table's "Mail".
            const QString name = DesktopFileApplications::entryName(*entry);
            if (!name.isEmpty())
                return name;
        }
    return fixedDisplayName(app);
}

bool MeetingNoteApps::isAvailable(MeetingNoteApp app) const
{
    // With a web address in the table the answer is always true, as for Gmail. Obsidian and Mail
    // depend on an installed entry, and Notes has neither.
    return installedApplication(app).has_value() || webURL(app).has_value();
}

MeetingNoteApp MeetingNoteApps::firstAvailable(const QList<MeetingNoteApp>& apps) const
{
    // Two passes, so an installed application beats an earlier one that has only a web address:
    // for {slack, teams} with just Teams installed the result is Teams. With neither Obsidian nor
    // Notion installed, Notion wins by its address. The list must not be empty, because the last
    // resort is its first element.
    for (const MeetingNoteApp app : apps)
        if (installedApplication(app))
            return app;
    for (const MeetingNoteApp app : apps)
        if (webURL(app))
            return app;
    return apps.first();
}

MeetingNoteDestination MeetingNoteApps::destination(MeetingNoteApp app) const
{
    // The id is built from the raw value, giving "preset:slack", so changing a raw value changes
    // the id. The name is the fixed one even for Mail, unlike displayName().
    return {QStringLiteral("preset:") + meetingNoteAppRawValue(app),
            fixedDisplayName(app),
            assetName(app),
            installedApplication(app),
            webURL(app),
            app,
            transferStyle(app)};
}

std::optional<MeetingNoteDestination> MeetingNoteApps::destination(const QString& applicationName,
                                                                   const std::optional<QString>& category) const
{
    const QString name = applicationName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // A note is never sent to this application itself.
    const QString lower = name.toLower();
    if (lower == QLatin1String("velmorandine") || lower == QCoreApplication::applicationName().toLower())
        return std::nullopt;
    // A known application yields its preset even when it is not installed, and its table row
    // decides the style, so the category is ignored.
    if (const auto app = fromApplicationName(name))
        return destination(*app);
    const auto entry = installedByName(name);
    if (!entry)
        return std::nullopt;
    return MeetingNoteDestination{QStringLiteral("installed:") + *entry,
                                  name,
                                  std::nullopt,
                                  *entry,
                                  std::nullopt,
                                  std::nullopt,
                                  styleOf(name, category)};
}

std::optional<MeetingNoteDestination> MeetingNoteApps::destination(const QString& applicationName,
                                                                   const QString& desktopFile,
                                                                   const std::optional<QString>& category) const
{
    const QString name = applicationName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // For a known name the chosen desktop file is dropped, and the preset looks up its own entry.
    if (const auto app = fromApplicationName(name))
        return destination(*app);
    // This application is recognised here by its entry's file name, not by the display name.
    const QString id = QFileInfo(desktopFile).completeBaseName();
    if (id.compare(QLatin1String("velmorandine"), Qt::CaseInsensitive) == 0 ||
        id.compare(QCoreApplication::applicationName(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return MeetingNoteDestination{QStringLiteral("installed:") + desktopFile,
                                  name,
                                  std::nullopt,
                                  desktopFile,
                                  std::nullopt,
                                  std::nullopt,
                                  styleOf(name, category)};
}

bool MeetingNoteApps::open(const MeetingNoteDestination& destination, QString* error) const
{
    if (destination.applicationPath) {
        // A failed launch ends the attempt; the web address is tried only for a destination
        // without an application path.
        if (!m_launcher.launch(*destination.applicationPath, error))
            return false;
        // A single-instance application may only wake up: its window is raised too.
        if (m_running && m_activation)
            for (const RunningApplication& application : m_running->runningApplications())
                if (application.desktopFilePath == *destination.applicationPath) {
                    // Raising a window is an extra: the result is true once the launch succeeded,
                    // whether or not a running match is found.
                    m_activation->activate(application);
                    break;
                }
        return true;
    }
    if (destination.webURL && QDesktopServices::openUrl(*destination.webURL))
        return true;
    // The caller may pass null when it does not need the reason.
    if (error)
        *error = QStringLiteral("the application is not installed");
    return false;
}

bool copyNoteFile(const MeetingNoteExport& note, const QString& exportRoot, Pasteboard& pasteboard)
{
    const QString path = note.writeTemporaryFile(exportRoot);
    // Encoding keeps the address valid in both formats: a space in the path becomes %20.
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    PasteboardItem item;
    // The uri-list format ends each line with CRLF, whereas the other format starts with the
    // operation, "copy", on a line of its own.
    item.formats.append({QStringLiteral("text/uri-list"), url + "\r\n"});
    item.formats.append({QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url});
    // On success the file must stay on disk, since the clipboard carries just its address.
    if (pasteboard.writeItems({item}, false))
        return true;
    // Deletes the whole folder around the file, so that folder must hold nothing but this export.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    return false;
}

} // namespace velm
