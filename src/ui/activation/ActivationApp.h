#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace velm {

/// One installed application offered for activation, from its desktop entry.
struct ActivationApp {
    /// A fresh identifier per scan: the record's identity in lists.
    QUuid id;
    /// What a mode stores: the entry's untranslated Name, the name the
    /// frontmost-application reader reports for it.
    QString name;
    /// What is shown, sorted and searched: the entry's Name in the user's
    /// language, else `name`.
    QString displayName;
    QString desktopFilePath;
    /// The entry's file name without ".desktop".
    QString desktopFileId;
    QString startupWMClass;
    /// The lower-case key of the application catalogue: the catalogues'
    /// bundle identifier where the identity table knows the application,
    /// else the lower-cased name.
    QString catalogueKey;
};

/// The application catalogue as the picker reads it: catalogue key to the
/// catalogue's category text.
using ActivationCatalogue = QHash<QString, QString>;

/// The installed applications of the XDG application folders. Any thread.
class ActivationAppScan {
public:
    /// The fields of one desktop entry's main group that the scan reads.
    struct Entry {
        QString name;
        QString localizedName;
        QString startupWMClass;
        bool shown = false;
    };

    /// Reads a desktop entry: `shown` is false for a file that is not an
    /// application entry, is hidden (NoDisplay, Hidden), has no Name, or is
    /// unreadable or oversized. `locale` picks Name[ll_CC] or Name[ll].
    static Entry readEntry(const QString& path, const QLocale& locale);

    /// The offered applications, in display order: the built-in desktop
    /// applications that the identity table maps to an installed entry,
    /// then every other shown entry of `folders` (and their direct
    /// subfolders); an entry id met again in a later folder is the earlier
    /// one's override and skipped; names are unique ignoring case (the first
    /// wins); sorted by display name in `locale`'s case-insensitive order.
    static QList<ActivationApp> installedApps(const QStringList& folders, const QLocale& locale = QLocale());

    /// The 25 built-in application names, in their order.
    static const QStringList& builtInNames();
    /// The catalogues' bundle identifier of a built-in name; empty otherwise.
    static QString builtInBundleIdentifier(const QString& name);
};

} // namespace velm
