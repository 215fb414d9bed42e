#include "brontel/FileArrival.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace brontel {

FileArrival::FileArrival(const std::filesystem::path& folder, std::string name) : m_name(std::move(name)) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return;
    m_watch = ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
    if (m_watch < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void FileArrival::watchAlso(const std::filesystem::path& folder, std::string name) {
    if (!watching()) return;
    // Added to what the folder is watched for already, when it is watched.
    const int watch = ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD);
    if (watch >= 0) m_others.emplace_back(watch, std::move(name));
}

FileArrival::~FileArrival() {
    if (m_fd >= 0) ::close(m_fd);
}

bool FileArrival::wait(int seconds, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Without inotify the wait is a plain sleep, still cut short by the wake.
        pollfd entries[2] {{wakeFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        const int ready = ::poll(entries, watching() ? 2 : 1, static_cast<int>(left > INT_MAX ? INT_MAX : left));
        if (ready <= 0) return false;  // the time is up, or a signal came
        if (entries[0].revents != 0 || !watching()) return false;
        while (true) {
            const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
            if (count <= 0) break;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Lost events, or the folder went: look at the file now.
                if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) return false;
                if (event->len > 0 && event->wd == m_watch && m_name == event->name) return false;
                for (const auto& [watch, name] : m_others) {
                    if (event->len > 0 && event->wd == watch && name == event->name) return true;
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
}

}  // namespace brontel
