// First-run housekeeping of the user's template folder: the starters are
// written once, starter prompts an earlier version shipped are upgraded, and
// the earlier meeting modes become templates once per installation.
#include "meeting/notes/MeetingTemplateManager.h"

#include "modes/Mode.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/PrettyJson.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace velm {

namespace {

/// The starters the earlier seeding scheme wrote, recorded only by its flag.
const QStringList& earlierSchemeStarterKeys()
{
    // Of these, just "starter.action-items" is still among the current starters; the other two
    // merely end up in the recorded list.
    static const QStringList keys{QStringLiteral("starter.action-items"), QStringLiteral("starter.one-on-one"),
                                  QStringLiteral("starter.brainstorm")};
    return keys;
}

// A read that throws, a document that is not an object and a rejected template all give none, with
// nothing logged here.
std::optional<MeetingTemplate> readStoredTemplate(const QString& path)
{
    try {
        const QJsonDocument document = QJsonDocument::fromJson(readFileContents(path, FileSizeLimit::jsonStore));
        if (!document.isObject())
            return std::nullopt;
        return MeetingTemplate::fromJson(document.object());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// Remembers starters by key rather than by looking for their files, so one the user deleted is not
// written again at the next start.
void MeetingTemplateManager::seedStarterTemplates(UserDefaults& defaults)
{
    const QStringList stored = defaults.stringListValue(QString::fromLatin1(kSeededStarterKeysKey));
    QSet<QString> seeded(stored.begin(), stored.end());
    // The flag alone stands for three keys. An installation that has it but no stored list
    // therefore gets "starter.email-follow-up" as its one new starter.
    if (defaults.boolValue(QString::fromLatin1(kStartersSeededKey))) {
        for (const QString& key : earlierSchemeStarterKeys())
            seeded.insert(key);
    }
    for (const MeetingTemplate& starter : MeetingTemplate::starters()) {
        if (seeded.contains(starter.key))
            continue;
        const QString path = filePath(starter.key);
        // A file already under the starter's name is recorded and left alone, which keeps whatever
        // the user has in it.
        if (QFileInfo::exists(path)) {
            seeded.insert(starter.key);
            continue;
        }
        try {
            writePrettyJSON(QJsonValue(starter.toJson()), path);
            // Comes after the write, so an exception skips it and the loop goes on with the next
            // starter.
            seeded.insert(starter.key);
        } catch (const std::exception& error) {
            logError(QStringLiteral("Could not seed meeting template ") + starter.key + QStringLiteral(": ") +
                     QString::fromUtf8(error.what()));
        }
    }
    // A QSet has no defined order; sorting makes the stored list the same for the same keys.
    QStringList sorted(seeded.begin(), seeded.end());
    std::sort(sorted.begin(), sorted.end());
    defaults.setValue(QString::fromLatin1(kSeededStarterKeysKey), sorted);
    defaults.setValue(QString::fromLatin1(kStartersSeededKey), true);
}

void MeetingTemplateManager::migrateStarterPrompts()
{
    for (const MeetingTemplate& starter : MeetingTemplate::starters()) {
        const QStringList earlierPrompts = MeetingTemplate::legacyStarterPrompts(starter.key);
        if (earlierPrompts.isEmpty())
            continue;
        const QString path = filePath(starter.key);
        auto stored = readStoredTemplate(path);
        if (!stored)
            continue;
        // The whole prompt must match, apart from surrounding white space. A single edited word
        // makes it the user's own text, and the file stays as it is.
        if (!earlierPrompts.contains(stored->prompt.trimmed()))
            continue;
        // Replaces the prompt alone; the stored name, icon, description, version and star are
        // written back as read.
        stored->prompt = starter.prompt;
        try {
            writePrettyJSON(QJsonValue(stored->toJson()), path);
        } catch (const std::exception&) {
            // Left as it was; the next launch tries again.
        }
    }
}

// Picks custom modes with a prompt that is not blank. "Team Meeting" qualifies by its name;
// "Interview" qualifies if it both uses system audio and diarizes, but not with just one of the
// two.
QList<Mode> MeetingTemplateManager::legacyMeetingModes(const QList<Mode>& modes)
{
    QList<Mode> selected;
    for (const Mode& mode : modes) {
        if (mode.type != ModeType::custom || mode.prompt.trimmed().isEmpty())
            continue;
        const bool namedMeeting = mode.name.contains(QLatin1String("meeting"), Qt::CaseInsensitive);
        if (namedMeeting || (mode.useSystemAudio && mode.diarize))
            selected << mode;
    }
    return selected;
}

// Needs the templates loaded, because `uniqueKey` compares with the list in memory. Each `save`
// adds to that list before the next key is chosen, so two modes both named "Weekly Meeting" get
// "weekly-meeting" and the same key with a random suffix.
void MeetingTemplateManager::importLegacyMeetingModes(const QList<Mode>& modes)
{
    for (const Mode& mode : legacyMeetingModes(modes)) {
        MeetingTemplate imported;
        imported.key = uniqueKey(mode.name);
        imported.name = mode.name;
        imported.prompt = mode.prompt;
        imported.version = 1;
        imported.isStarred = true;
        imported.hasPromptOverride = false;
        save(imported);
    }
}

} // namespace velm
