#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

namespace velm {

class InstalledApplications;

/// The icons of installed applications, found by name. A name is looked up
/// among the applications' entries (never used as a path); the entry's
/// `Icon=` names a theme icon or an absolute image file. Anything that does
/// not resolve (an unknown name, a name from another machine's mode files,
/// a malformed entry, a missing or unreadable image) gives the generic
/// application icon, so an answer is never empty.
///
/// Answers are kept until one of the application folders changes, so they
/// stay what a fresh search would give. Main thread only.
class InstalledAppIconIndex : public QObject {
    Q_OBJECT
public:
    /// `applicationFolders` are the folders `applications` searches; they
    /// and their direct subfolders are watched.
    InstalledAppIconIndex(const InstalledApplications& applications, QStringList applicationFolders,
                          QObject* parent = nullptr);
    ~InstalledAppIconIndex() override;

    /// The icon of the application called `name`; never null.
    QIcon icon(const QString& name);
    /// Whether `name` found an icon of its own (not the generic one).
    bool hasOwnIcon(const QString& name);
    /// Forgets every answer; the folder watcher calls it.
    void invalidate();

    /// The generic application icon: the theme's, else a drawn one.
    static QIcon genericIcon();

    /// The `Icon=` value of a desktop entry's main group; empty when the
    /// file is missing, too large or has none.
    static QString entryIconName(const QString& desktopFile);
    /// An image file read with a size limit; null when it is not an image,
    /// too large, or unreadable.
    static QImage readIconImage(const QString& path);

signals:
    /// Answers may have changed: views repaint.
    void changed();

private:
    struct Answer {
        QIcon icon;
        bool own = false;
    };
    Answer resolve(const QString& name);
    bool isInsideApplicationFolders(const QString& path) const;
    void watchFolders();

    const InstalledApplications& m_applications;
    QStringList m_folders;
    QHash<QString, Answer> m_answers;
    QFileSystemWatcher* m_watcher;
};

} // namespace velm
