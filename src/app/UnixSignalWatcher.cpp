#include "app/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velm {

namespace {

int gSignalPipe[2] = {-1, -1};
unsigned gQuitDeadlineSeconds = 0;
volatile sig_atomic_t gRequestedSignal = 0;
/// Started with nohup: the user asked that a hang-up not end the program.
bool gHangupIgnored = false;

extern "C" void endByRequestedSignal(int)
{
    // The main thread did not finish quitting in time: the request's own
    // default action ends the program.
    const int signalNumber = gRequestedSignal ? int(gRequestedSignal) : SIGTERM;
    ::signal(signalNumber, SIG_DFL);
    ::kill(::getpid(), signalNumber);
}

extern "C" void forwardSignal(int signalNumber)
{
    // Only async-signal-safe calls here; a full pipe drops the repeat.
    if (!gRequestedSignal) {
        gRequestedSignal = signalNumber;
        if (gQuitDeadlineSeconds > 0)
            ::alarm(gQuitDeadlineSeconds);
    }
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

extern "C" void armDeadlineOnly(int signalNumber)
{
    // The event loop has ended and the program is on its way out: a request
    // now (the session's, or the one GLib raises when the session bus goes)
    // must not cut the rest of the teardown short, only bound it.
    if (!gRequestedSignal) {
        gRequestedSignal = signalNumber;
        if (gQuitDeadlineSeconds > 0)
            ::alarm(gQuitDeadlineSeconds);
    }
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // SIGHUP is the session's end as SIGTERM is: the terminal the program
    // was started from closed, or the session's teardown hung it up.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (!gHangupIgnored)
        sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = handler == SIG_DFL ? SIG_DFL : endByRequestedSignal;
    sigaction(SIGALRM, &action, nullptr);
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent, std::chrono::seconds quitDeadline) : QObject(parent)
{
    gQuitDeadlineSeconds = unsigned(std::max<std::chrono::seconds::rep>(0, quitDeadline.count()));
    gRequestedSignal = 0;
    if (gSignalPipe[0] < 0) {
        struct sigaction hangup {};
        gHangupIgnored = sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler == SIG_IGN;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
            return;
        ::fcntl(gSignalPipe[0], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
    setHandler(forwardSignal);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    ::alarm(0);
    gRequestedSignal = 0;
    setHandler(armDeadlineOnly);
}

void UnixSignalWatcher::readPipe()
{
    char byte = 0;
    if (::read(gSignalPipe[1], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

} // namespace velm
