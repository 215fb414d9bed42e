/*
 * Catches the signals that end a waiting hook and turns them into a flag and a readable pipe end.
 * Handler and object share the two globals below, since a signal handler gets no object pointer;
 * this is why only one instance may live at a time.
 */
#include "brontel/EndSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brontel {
namespace {

volatile std::sig_atomic_t g_caughtSignal = 0;
int g_wakePipe[2] = {-1, -1};

// Async-signal-safe: a flag and one write.
void onEndSignal(int signal) {
    const int savedErrno = errno;
    // Later signals still write a byte but do not replace the first: SIGINT followed by SIGTERM
    // leaves SIGINT.
    if (g_caughtSignal == 0) g_caughtSignal = signal;
    if (g_wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_wakePipe[1], &byte, 1);
    }
    // The handler may run between a failed call and its errno check in the interrupted code, so
    // write() must not leave its own errno behind.
    errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(std::initializer_list<int> signals) {
    g_caughtSignal = 0;
    // The pipe exists before any handler is installed. Non-blocking, so a full pipe cannot stall
    // the handler.
    if (::pipe2(g_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
    for (const int signal : signals) catchAlso(signal);
}

EndSignals::~EndSignals() {
    // Handlers go back first; closing the pipe earlier would let a late signal write to a closed
    // or reused descriptor.
    for (int i = 0; i < m_count; ++i) sigaction(m_signals[i], &m_previous[i], nullptr);
    for (int& fd : g_wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void EndSignals::catchAlso(int signal) {
    if (m_count == kMaxSignals) return;
    struct sigaction previous {};
    // The first call only queries, so an ignored signal is never touched.
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on; the wait itself is woken by the pipe.
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, &previous) != 0) return;
    // Recorded only after the handler is in place, so the destructor restores just what was
    // changed.
    m_signals[m_count] = signal;
    m_previous[m_count] = previous;
    ++m_count;
}

int EndSignals::caught() const { return g_caughtSignal; }

int EndSignals::wakeFd() const { return g_wakePipe[0]; }

// The default action is restored and the signal unblocked before raising it, as a blocked one
// would only stay pending. Should raise() return, the exit status follows the shell's convention:
// SIGTERM, 15, gives 143.
void EndSignals::endBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace brontel
