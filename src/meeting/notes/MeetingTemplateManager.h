#pragma once

#include "meeting/notes/MeetingTemplate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

struct Mode;
class UserDefaults;

/// Removes one template file; a failure is logged, never thrown.
class MeetingTemplateFileRemover {
public:
    virtual ~MeetingTemplateFileRemover() = default;
    virtual void remove(const QString& path) = 0;
};

/// The meeting templates: the built-in ones first, then the starters and the
/// user's own, one pretty JSON file per template (the key plus ".json") in
/// one folder. Loaded once at creation; afterwards the list changes only
/// through the operations below. The folder is asked for at every file
/// operation, so a moved user data folder is followed. Main thread only.
class MeetingTemplateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velm::MeetingTemplate> templates READ templates NOTIFY templatesChanged)
public:
    /// First-run housekeeping of the user's own template folder.
    struct Housekeeping {
        UserDefaults& defaults;
        /// The modes on disk, read only while the earlier meeting modes have
        /// not been imported yet.
        std::function<QList<Mode>()> readModes;
    };

    static constexpr const char* kFolderName = "meeting-templates";
    static constexpr const char* kSeededStarterKeysKey = "meetingTemplateSeededStarterKeys";
    static constexpr const char* kStartersSeededKey = "meetingTemplateStartersSeeded";
    static constexpr const char* kModesImportedKey = "meetingTemplateModesImported";

    /// A folder of its own (tests, previews): no housekeeping. Without a
    /// remover, files are removed from disk.
    explicit MeetingTemplateManager(QString folder, MeetingTemplateFileRemover* remover = nullptr,
                                    QObject* parent = nullptr);
    /// The user's folder, as `folder` gives it now: seeds the starters and
    /// upgrades their prompts before loading, then imports the earlier meeting
    /// modes once.
    MeetingTemplateManager(std::function<QString()> folder, Housekeeping housekeeping,
                           MeetingTemplateFileRemover* remover = nullptr, QObject* parent = nullptr);
    ~MeetingTemplateManager() override;

    const QList<MeetingTemplate>& templates() const { return m_templates; }
    QString folder() const { return m_folder(); }

    std::optional<MeetingTemplate> templateForKey(const QString& key) const;
    /// The stored "default" entry, else the built-in definition.
    MeetingTemplate defaultTemplate() const;
    /// The template a stopped meeting's notes are written with: its selected
    /// key's, else the default.
    MeetingTemplate templateOrDefault(const std::optional<QString>& selectedKey) const;
    /// Every template that is not built in, starters included, in list order.
    QList<MeetingTemplate> customTemplates() const;
    /// Starred custom templates with a prompt that is not blank.
    QList<MeetingTemplate> starredTemplates() const;

    /// A key usable as a file name stem inside the folder.
    static bool isSafeKey(const QString& key);

    /// Writes the template and replaces the entry of its key, or appends it.
    /// An unsafe key or a failed write is logged, changes nothing and
    /// returns false.
    bool save(const MeetingTemplate& meetingTemplate);
    /// A free key made from the name: a slug of its letters and numbers, else
    /// "template-" and four capitals; a taken slug gets "-" and four capitals
    /// until the key is free.
    QString uniqueKey(const QString& name) const;
    /// Saves a starred copy under the given key when it is safe and free,
    /// else under a key made from the name; returns the copy.
    MeetingTemplate addTemplate(const MeetingTemplate& meetingTemplate);
    void toggleStar(const QString& key);
    /// Removes a user template and its file. When the file stays on disk the
    /// template stays in the list, so the list never shows what the next
    /// launch brings back.
    void deleteTemplate(const QString& key);
    /// Restores a built-in template by removing the user's override file;
    /// when that file stays, the entry stays as it is.
    void resetBuiltIn(const QString& key);

    /// Housekeeping steps, public for the composition root's tests.
    void seedStarterTemplates(UserDefaults& defaults);
    void migrateStarterPrompts();
    void importLegacyMeetingModes(const QList<Mode>& modes);
    static QList<Mode> legacyMeetingModes(const QList<Mode>& modes);

signals:
    void templatesChanged();

private:
    void loadTemplates();
    QString filePath(const QString& key) const;
    /// Removes the key's file (and the file it was read from, when that had
    /// another name); true when none of them is left on disk.
    bool removeFiles(const QString& key);
    void publish(QList<MeetingTemplate> templates);

    std::function<QString()> m_folder;
    MeetingTemplateFileRemover* m_remover;
    QList<MeetingTemplate> m_templates;
    /// The name of the file a template was loaded from, when it is not the key's.
    QHash<QString, QString> m_otherSourceFiles;
};

} // namespace velm
