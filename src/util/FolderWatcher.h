#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace velm {

/// Watches one folder (inotify) and calls its owner when the folder's content
/// changes. When the folder itself is deleted or moved away, the watcher
/// re-creates it, watches the new folder and still reports the change; after
/// more than kRearmLimit such re-arms in a row without an ordinary change in
/// between it stops for good.
///
/// Thread of the object: start(), stop(), event handling, re-arming and the
/// owner's action all run on the thread the watcher lives on, which needs an
/// event loop. Destroying the watcher stops it; nothing is delivered after.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    enum class Event : unsigned {
        write = 0x01,   ///< an entry was created, removed, renamed or finished writing
        deleted = 0x02, ///< the folder itself was deleted
        renamed = 0x04, ///< the folder itself was moved or renamed
        attrib = 0x08,  ///< attributes of the folder or an entry changed
        link = 0x10,    ///< a subfolder was added or removed
        revoke = 0x20,  ///< the file system was unmounted
    };
    Q_DECLARE_FLAGS(Events, Event)

    static constexpr int kRearmLimit = 5;

    /// Nothing is opened until start(). `onChange` gets the events that fired.
    FolderWatcher(QString path, Events eventMask, bool rearmOnSelfDelete, QString logTag,
                  std::function<void(Events)> onChange, QObject* parent = nullptr);
    ~FolderWatcher() override;

    /// True when watching afterwards (also when it already was); false, after
    /// one error line, when the folder cannot be watched.
    bool start();
    /// Ends watching; safe when not watching. Keeps the re-arm count.
    void stop();

    bool isWatching() const { return m_source != nullptr; }
    /// The inotify descriptor while watching, else -1.
    int fileDescriptor() const { return m_fileDescriptor; }
    int consecutiveRearms() const { return m_consecutiveRearms; }

private:
    void handleEvents();
    void rearm(Events events);

    QString m_path;
    Events m_eventMask;
    bool m_rearmOnSelfDelete;
    QString m_logTag;
    std::function<void(Events)> m_onChange;
    QSocketNotifier* m_source = nullptr;
    int m_fileDescriptor = -1;
    int m_consecutiveRearms = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FolderWatcher::Events)

} // namespace velm
