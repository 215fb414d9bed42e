/*
 * Turns inotify notifications for one folder into change events for an owner's callback. start()
 * opens a descriptor and hands it to a socket notifier, whose signal runs handleEvents(); that
 * drains the queue, merges the masks and either calls the owner or goes through rearm(). The
 * notifier pointer doubles as the "watching" state, and the descriptor's lifetime is tied to the
 * notifier object, not to stop(). A re-arm therefore has to stop first and start again afterwards.
 */
#include "util/FolderWatcher.h"

#include "util/Logger.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

namespace velm {

namespace {

uint32_t inotifyMask(FolderWatcher::Events events)
{
    using Event = FolderWatcher::Event;
    // Makes inotify_add_watch fail when the path is not a folder, so start() returns false instead
    // of watching a plain file.
    uint32_t mask = IN_ONLYDIR;
    if (events & Event::write)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;
    if (events & Event::link)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (events & Event::deleted)
        mask |= IN_DELETE_SELF;
    if (events & Event::renamed)
        mask |= IN_MOVE_SELF;
    if (events & Event::attrib)
        mask |= IN_ATTRIB;
    return mask;
}

// Reverse of inotifyMask() for a merged mask. Creating a subfolder gives IN_CREATE | IN_ISDIR and
// so write | link; a file that finished writing gives write alone. The result may hold events
// nobody asked for, which handleEvents() masks out.
FolderWatcher::Events eventsOf(uint32_t mask)
{
    using Event = FolderWatcher::Event;
    FolderWatcher::Events events;
    if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE)) {
        events |= Event::write;
        if ((mask & IN_ISDIR) && (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)))
            events |= Event::link;
    }
    // Lost events: report a change so the owner looks at the folder again.
    if (mask & IN_Q_OVERFLOW)
        events |= Event::write;
    if (mask & IN_ATTRIB)
        events |= Event::attrib;
    // The watch ends when the folder goes away: that is its deletion too.
    if (mask & (IN_DELETE_SELF | IN_IGNORED))
        events |= Event::deleted;
    if (mask & IN_MOVE_SELF)
        events |= Event::renamed;
    if (mask & IN_UNMOUNT)
        events |= Event::revoke | Event::deleted;
    return events;
}

} // namespace

FolderWatcher::FolderWatcher(QString path, Events eventMask, bool rearmOnSelfDelete, QString logTag,
                             std::function<void(Events)> onChange, QObject* parent)
    : QObject(parent),
      m_path(std::move(path)),
      m_eventMask(eventMask),
      m_rearmOnSelfDelete(rearmOnSelfDelete),
      m_logTag(std::move(logTag)),
      m_onChange(std::move(onChange))
{
}

FolderWatcher::~FolderWatcher()
{
    // The notifier is a child of this object, so the QObject destructor destroys it next, and that
    // closes the descriptor.
    stop();
}

bool FolderWatcher::start()
{
    if (m_source)
        return true;
    const QString prefix = QLatin1Char('[') + m_logTag + QLatin1Char(']');
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, QFile::encodeName(m_path).constData(), inotifyMask(m_eventMask)) < 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        logErrorMessage(prefix + " Failed to open fd for " + m_path + ": " + QString::fromUtf8(std::strerror(error)));
        return false;
    }
    auto* source = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // Each source closes only its own descriptor, when it is destroyed.
    connect(source, &QObject::destroyed, [fd] { ::close(fd); });
    connect(source, &QSocketNotifier::activated, this, &FolderWatcher::handleEvents);
    m_source = source;
    m_fileDescriptor = fd;
    logMessage(prefix + " Watching " + m_path);
    return true;
}

void FolderWatcher::stop()
{
    if (m_source) {
        m_source->setEnabled(false);
        // Cuts the connection to handleEvents() but keeps the one that closes the descriptor on
        // destruction.
        m_source->disconnect(this);
        // May run inside the source's own signal: destroy it later.
        m_source->deleteLater();
    }
    m_source = nullptr;
    m_fileDescriptor = -1;
}

void FolderWatcher::handleEvents()
{
    if (!m_source)
        return;
    uint32_t fired = 0;
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fileDescriptor, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // hanging the thread.
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            fired |= event->mask;
            // Records vary in size: `len` counts the name bytes that follow the fixed part.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    const Events events = eventsOf(fired) & m_eventMask;
    // Taken from the raw mask, since m_eventMask may already have removed the deletion from
    // `events`.
    const bool watchEnded = fired & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT);
    if (watchEnded && !(events & (Event::deleted | Event::renamed))) {
        // The folder is gone but its deletion was not asked for: nothing more can arrive.
        stop();
        return;
    }
    if (!events)
        return;

    if (events & (Event::deleted | Event::renamed)) {
        ++m_consecutiveRearms;
        // Five re-arms in a row pass; the sixth stops the watcher without calling the owner.
        if (m_consecutiveRearms <= kRearmLimit) {
            rearm(events);
        } else {
            logErrorMessage(QLatin1Char('[') + m_logTag + "] Re-arm thrashing (>" + QString::number(kRearmLimit)
                            + " consecutive) — stopping watcher");
            stop();
        }
        return;
    }
    m_consecutiveRearms = 0;
    m_onChange(events);
}

void FolderWatcher::rearm(Events events)
{
    const QString prefix = QLatin1Char('[') + m_logTag + QLatin1Char(']');
    // Needed before start(), which returns at once while m_source is set.
    stop();
    if (!m_rearmOnSelfDelete) {
        // The owner asked not to re-create the folder: report and stay stopped.
        m_onChange(events);
        return;
    }
    logMessage(prefix + " Watched directory changed (delete/rename) — re-arming");
    std::error_code error;
    // An existing folder is no error here, so it does not matter if someone else has re-created it
    // already.
    std::filesystem::create_directories(QFile::encodeName(m_path).toStdString(), error);
    if (error) {
        logErrorMessage(prefix + " Re-arm failed to ensure directory exists: " + QString::fromStdString(error.message()));
        return;
    }
    // The owner hears of the change once the new watch is in place, so what it does to the folder
    // then is noticed too.
    if (start())
        m_onChange(events);
}

} // namespace velm
