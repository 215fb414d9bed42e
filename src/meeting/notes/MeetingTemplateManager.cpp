/*
 * Keeps the list of meeting templates in memory in step with a folder of JSON files, one template
 * to a file. Loading reads the folder, lays stored changes over the built-in templates and
 * publishes the result; lookups then work on that list without touching the disk. Changes go to
 * the disk first, and only if that succeeds is a new list published, so a failed write or removal
 * leaves the list as it was. The key ties a list entry to its file, which is why keys are checked
 * before they become paths and why a file under another name is remembered for removal.
 */
#include "meeting/notes/MeetingTemplateManager.h"

#include "modes/Mode.h"
#include "util/FileUtilities.h"
#include "util/Identifiers.h"
#include "util/Logger.h"
#include "util/PrettyJson.h"
#include "util/UserDefaults.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace velm {

namespace {

/// Template files are a few kilobytes; a larger one is not read whole.
constexpr qint64 kMaximumTemplateFileBytes = qint64(1) << 20;
/// Long enough for any readable name, short of the file system's name limit.
constexpr int kMaximumSlugLength = 80;

// Gives no result to the caller; `removeFiles` finds out by looking whether the file still exists.
class DiskTemplateFileRemover final : public MeetingTemplateFileRemover {
public:
    void remove(const QString& path) override { removeItemLogged(path); }
};

// One shared instance with static lifetime, so the managers that fall back to it can hold a plain
// pointer.
DiskTemplateFileRemover& diskRemover()
{
    static DiskTemplateFileRemover remover;
    return remover;
}

// Makes a file name stem from a display name. "Weekly Sync (Q3)!" becomes "weekly-sync--q3--" and,
// with the outer dashes trimmed, "weekly-sync--q3"; inner runs are not collapsed. A name without
// letters or digits gives an empty string, which `uniqueKey` has to handle.
QString slug(const QString& name)
{
    QString result;
    // Goes by code point, so a letter outside the basic plane is judged and copied whole instead
    // of as two surrogates.
    for (const char32_t codePoint : name.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint))
            result.append(QString::fromUcs4(&codePoint, 1));
        else
            result.append(u'-');
    }
    int start = 0;
    int end = int(result.size());
    while (start < end && result.at(start) == u'-')
        ++start;
    while (end > start && result.at(end - 1) == u'-')
        --end;
    result = result.mid(start, end - start);
    // The limit counts UTF-16 units, so the cut can fall between the two halves of a pair.
    if (result.size() > kMaximumSlugLength) {
        result.truncate(kMaximumSlugLength);
        // Never end inside a surrogate pair or on a dash.
        if (result.back().isHighSurrogate())
            result.chop(1);
        while (result.endsWith(u'-'))
            result.chop(1);
    }
    return result;
}

// Sets `error` on every path that returns none, for the caller to log together with the file's
// path.
std::optional<MeetingTemplate> readTemplateFile(const QString& path, QString& error)
{
    QByteArray bytes;
    try {
        bytes = readFileContents(path, kMaximumTemplateFileBytes);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    auto meetingTemplate = MeetingTemplate::fromJson(document.object());
    if (!meetingTemplate)
        error = QStringLiteral("not a meeting template");
    return meetingTemplate;
}

} // namespace

// Works on a fixed folder and does no housekeeping: nothing is seeded, upgraded or imported. A
// remover passed in stays the caller's and must outlive the manager.
MeetingTemplateManager::MeetingTemplateManager(QString folder, MeetingTemplateFileRemover* remover, QObject* parent)
    : QObject(parent), m_folder([folder = std::move(folder)] { return folder; }),
      m_remover(remover ? remover : &diskRemover())
{
    loadTemplates();
}

// The order matters. The folder must exist before starters are written, and both seeding and
// upgrading must precede loading for their results to be in the list. The import of modes comes
// last, since it picks keys against the loaded list and adds to it.
MeetingTemplateManager::MeetingTemplateManager(std::function<QString()> folder, Housekeeping housekeeping,
                                               MeetingTemplateFileRemover* remover, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_remover(remover ? remover : &diskRemover())
{
    QDir().mkpath(m_folder());
    seedStarterTemplates(housekeeping.defaults);
    migrateStarterPrompts();
    loadTemplates();
    if (!housekeeping.defaults.boolValue(QString::fromLatin1(kModesImportedKey))) {
        if (housekeeping.readModes)
            importLegacyMeetingModes(housekeeping.readModes());
        // Set even when no reader of modes was given, so the import is not attempted at a later
        // start.
        housekeeping.defaults.setValue(QString::fromLatin1(kModesImportedKey), true);
    }
}

MeetingTemplateManager::~MeetingTemplateManager() = default;

// Asks for the folder on each call, so paths follow the function's current answer. The key is not
// checked here; callers must have done so or use a known one.
QString MeetingTemplateManager::filePath(const QString& key) const
{
    return QDir(m_folder()).filePath(key + QStringLiteral(".json"));
}

// The list is replaced before the signal goes out, so directly connected slots that ask for
// templates see the new one.
void MeetingTemplateManager::publish(QList<MeetingTemplate> templates)
{
    m_templates = std::move(templates);
    emit templatesChanged();
}

void MeetingTemplateManager::loadTemplates()
{
    QStringList files;
    for (const QString& path : contentsOfDirectoryLogged(m_folder())) {
        // The suffix is the part after the last dot, so "starter.action-items.json" qualifies. The
        // comparison is case-sensitive.
        if (QFileInfo(path).suffix() == QLatin1String("json"))
            files << path;
    }
    // Fixes the order by file name first. The stable sort by template name below then keeps it
    // among equal names, whatever order the directory listing had.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });

    struct Stored {
        MeetingTemplate meetingTemplate;
        QString path;
    };
    QList<Stored> stored;
    for (const QString& path : files) {
        QString error;
        auto meetingTemplate = readTemplateFile(path, error);
        if (!meetingTemplate) {
            // A file that cannot be read or parsed costs just its own template; the rest still
            // load.
            logError(QStringLiteral("Error parsing meeting template ") + QUrl::fromLocalFile(path).toString() +
                     QStringLiteral(": ") + error);
            continue;
        }
        stored.append({*meetingTemplate, path});
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(stored.begin(), stored.end(), [&collator](const Stored& a, const Stored& b) {
        return collator.compare(a.meetingTemplate.name, b.meetingTemplate.name) < 0;
    });

    // The first entry in name order wins a duplicate key. If two files share a key and name their
    // templates "Alpha" and "Beta", "Alpha" is used.
    QHash<QString, MeetingTemplate> byKey;
    for (const Stored& entry : stored) {
        if (!byKey.contains(entry.meetingTemplate.key))
            byKey.insert(entry.meetingTemplate.key, entry.meetingTemplate);
    }

    QList<MeetingTemplate> published;
    // Built-ins come first, in table order, whether or not a file exists for them. A file changes
    // the name and icon, and the prompt only as an override; description, version and star stay
    // those of the table.
    for (const MeetingTemplate& builtIn : MeetingTemplate::builtIns()) {
        const auto found = byKey.constFind(builtIn.key);
        if (found == byKey.constEnd()) {
            published << builtIn;
            continue;
        }
        MeetingTemplate merged = builtIn;
        merged.name = found->name;
        merged.iconName = found->iconName;
        if (found->hasPromptOverride) {
            merged.prompt = found->prompt;
            merged.hasPromptOverride = true;
        }
        published << merged;
    }
    // Applies the same first-wins rule to the remaining templates, so the file recorded below is
    // the one whose content was used.
    QSet<QString> taken;
    m_otherSourceFiles.clear();
    for (const Stored& entry : stored) {
        const QString& key = entry.meetingTemplate.key;
        if (taken.contains(key))
            continue;
        taken.insert(key);
        // The key inside a file need not match its name. A "copy.json" holding the key "team-sync"
        // is recorded here, since `filePath` would lead to "team-sync.json" and miss it on
        // removal. Built-in keys are recorded too, for `resetBuiltIn`.
        if (QFileInfo(entry.path).fileName() != key + QStringLiteral(".json"))
            m_otherSourceFiles.insert(key, QFileInfo(entry.path).fileName());
        if (!MeetingTemplate::builtInKeys().contains(key))
            published << entry.meetingTemplate;
    }
    publish(std::move(published));
}

// Returns a copy; changing it has no effect on the list until it goes through `save`.
std::optional<MeetingTemplate> MeetingTemplateManager::templateForKey(const QString& key) const
{
    for (const MeetingTemplate& entry : m_templates) {
        if (entry.key == key)
            return entry;
    }
    return std::nullopt;
}

// Prefers the list's entry, which carries the user's changes, over the shipped one.
MeetingTemplate MeetingTemplateManager::defaultTemplate() const
{
    const MeetingTemplate& builtIn = MeetingTemplate::builtIns().front();
    return templateForKey(builtIn.key).value_or(builtIn);
}

// A selected key whose template has since been deleted falls back to the default, as does no
// selection.
MeetingTemplate MeetingTemplateManager::templateOrDefault(const std::optional<QString>& selectedKey) const
{
    if (selectedKey) {
        if (auto selected = templateForKey(*selectedKey))
            return *selected;
    }
    return defaultTemplate();
}

QList<MeetingTemplate> MeetingTemplateManager::customTemplates() const
{
    QList<MeetingTemplate> result;
    for (const MeetingTemplate& entry : m_templates) {
        if (!MeetingTemplate::builtInKeys().contains(entry.key))
            result << entry;
    }
    return result;
}

// Built-ins are left out whatever their star, and so is a starred template whose prompt is blank.
QList<MeetingTemplate> MeetingTemplateManager::starredTemplates() const
{
    QList<MeetingTemplate> result;
    for (const MeetingTemplate& entry : customTemplates()) {
        if (entry.isStarred && !entry.prompt.trimmed().isEmpty())
            result << entry;
    }
    return result;
}

// The key becomes a file name, so anything that would lead out of the folder is refused: "..", or
// a separator as in "a/b".
bool MeetingTemplateManager::isSafeKey(const QString& key)
{
    if (key.isEmpty() || key == QLatin1String(".") || key == QLatin1String(".."))
        return false;
    if (key.contains(u'/') || key.contains(u'\\'))
        return false;
    // Control and format characters do not show, so two keys could look alike and still differ; a
    // zero-width space is one of these.
    for (const char32_t codePoint : key.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return true;
}

// Replaces the entry with the same key in its place, or appends a new one at the end; name order
// returns with the next `loadTemplates`. False means that the key was refused or the write failed,
// and that nothing was published.
bool MeetingTemplateManager::save(const MeetingTemplate& meetingTemplate)
{
    if (!isSafeKey(meetingTemplate.key)) {
        logError(QStringLiteral("Refusing to save a meeting template with an unsafe key"));
        return false;
    }
    try {
        writePrettyJSON(QJsonValue(meetingTemplate.toJson()), filePath(meetingTemplate.key));
    } catch (const std::exception& error) {
        logError(QStringLiteral("Could not save meeting template ") + meetingTemplate.key + QStringLiteral(": ") +
                 QString::fromUtf8(error.what()));
        return false;
    }
    QList<MeetingTemplate> updated = m_templates;
    const auto existing =
        std::find_if(updated.begin(), updated.end(),
                     [&meetingTemplate](const MeetingTemplate& entry) { return entry.key == meetingTemplate.key; });
    if (existing != updated.end())
        *existing = meetingTemplate;
    else
        updated << meetingTemplate;
    publish(std::move(updated));
    return true;
}

// Chooses a key that no template in the list has. "Team Sync" gives "team-sync", or that with a
// random suffix if taken.
QString MeetingTemplateManager::uniqueKey(const QString& name) const
{
    QString key = slug(name);
    const auto isTaken = [this](const QString& candidate) { return templateForKey(candidate).has_value(); };
    // A built-in key must not be handed out, or the new template would be stored and loaded as
    // changes to that built-in. A template named "Default" thus gets a "template-" key.
    if (key.isEmpty() || MeetingTemplate::builtInKeys().contains(key)) {
        do
            key = QStringLiteral("template-") + randomUppercaseIdentifier(4);
        while (isTaken(key));
        return key;
    }
    if (!isTaken(key))
        return key;
    QString extended;
    do
        extended = key + u'-' + randomUppercaseIdentifier(4);
    while (isTaken(extended));
    return extended;
}

// Adds under the template's own key if that is usable and free, otherwise under one made from its
// name, so an existing template is not overwritten. Callers need the returned copy to learn the
// final key.
MeetingTemplate MeetingTemplateManager::addTemplate(const MeetingTemplate& meetingTemplate)
{
    MeetingTemplate copy = meetingTemplate;
    const bool keepsKey = isSafeKey(meetingTemplate.key) &&
                          !MeetingTemplate::builtInKeys().contains(meetingTemplate.key) &&
                          !templateForKey(meetingTemplate.key);
    if (!keepsKey)
        copy.key = uniqueKey(meetingTemplate.name);
    copy.isStarred = true;
    save(copy);
    return copy;
}

void MeetingTemplateManager::toggleStar(const QString& key)
{
    auto entry = templateForKey(key);
    if (!entry)
        return;
    entry->isStarred = !entry->isStarred;
    save(*entry);
}

// Tries the regular path and the differently named file, if one was recorded; both can exist once
// such a template has been saved, as `save` writes to the regular path.
bool MeetingTemplateManager::removeFiles(const QString& key)
{
    QStringList paths{filePath(key)};
    if (const auto other = m_otherSourceFiles.constFind(key); other != m_otherSourceFiles.constEnd())
        paths << QDir(m_folder()).filePath(*other);
    bool allGone = true;
    for (const QString& path : paths) {
        m_remover->remove(path);
        if (QFileInfo::exists(path)) {
            logError(QStringLiteral("Meeting template file is still on disk, keeping the template: ") + path);
            allGone = false;
        }
    }
    // If a file stays behind, the record is kept so that another attempt still finds it.
    if (allGone)
        m_otherSourceFiles.remove(key);
    return allGone;
}

// Unknown and built-in keys are ignored; a built-in would return with the next load anyway, and
// `resetBuiltIn` is the way to undo its changes.
void MeetingTemplateManager::deleteTemplate(const QString& key)
{
    if (!isSafeKey(key) || !templateForKey(key) || MeetingTemplate::builtInKeys().contains(key))
        return;
    // A template whose file is still there would come back at the next load, so it stays in the
    // list as well.
    if (!removeFiles(key))
        return;
    QList<MeetingTemplate> remaining;
    for (const MeetingTemplate& entry : m_templates) {
        if (entry.key != key)
            remaining << entry;
    }
    publish(std::move(remaining));
}

// Brings back the shipped name and icon along with the prompt, since all three changes live in the
// file being removed. The entry keeps its position in the list.
void MeetingTemplateManager::resetBuiltIn(const QString& key)
{
    const QList<MeetingTemplate>& builtIns = MeetingTemplate::builtIns();
    const auto builtIn = std::find_if(builtIns.begin(), builtIns.end(),
                                      [&key](const MeetingTemplate& entry) { return entry.key == key; });
    if (builtIn == builtIns.end() || !templateForKey(key))
        return;
    if (!removeFiles(key))
        return;
    QList<MeetingTemplate> updated = m_templates;
    for (MeetingTemplate& entry : updated) {
        if (entry.key == key) {
            entry = *builtIn;
            break;
        }
    }
    publish(std::move(updated));
}

} // namespace velm
