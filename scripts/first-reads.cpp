// Records which pages of the program's read-only data a run reads: preloaded,
// it takes every page of the range away, and the first read of each page
// faults, is written down and gets the page back. Built and run by
// scripts/startup-order, never by the build.
//
//   FIRST_READS_RANGE=START-END FIRST_READS_OUT=FILE LD_PRELOAD=first-reads.so PROGRAM
//
// START and END are the range's addresses in the program's file
// (hexadecimal, as its section headers give them); FILE gets the offset of
// each page read from the first whole page of the range, in decimal, one a
// line. The program's own handlers of SIGSEGV are not installed while it
// runs: a fault of the range must reach this one.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

uintptr_t rangeStart = 0;
uintptr_t rangeEnd = 0;
int out = -1;

void onFault(int signalNumber, siginfo_t* info, void*)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (address < rangeStart || address >= rangeEnd) {
        std::signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    const uintptr_t page = address & ~uintptr_t(4095);
    mprotect(reinterpret_cast<void*>(page), 4096, PROT_READ);
    // Only async-signal-safe calls here.
    char digits[24];
    int count = 0;
    uintptr_t offset = page - rangeStart;
    do {
        digits[count++] = char('0' + offset % 10);
        offset /= 10;
    } while (offset);
    char line[25];
    int length = 0;
    while (count)
        line[length++] = digits[--count];
    line[length++] = '\n';
    const ssize_t written = write(out, line, size_t(length));
    (void)written;
}

int findProgram(dl_phdr_info* info, size_t, void* base)
{
    if (info->dlpi_name && info->dlpi_name[0] == '\0') {
        *static_cast<uintptr_t*>(base) = info->dlpi_addr;
        return 1;
    }
    return 0;
}

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalHandler = void (*)(int);
using SignalFunction = SignalHandler (*)(int, SignalHandler);

SigactionFunction realSigaction()
{
    static auto function = reinterpret_cast<SigactionFunction>(dlsym(RTLD_NEXT, "sigaction"));
    return function;
}

__attribute__((constructor)) void start()
{
    const char* range = std::getenv("FIRST_READS_RANGE");
    const char* file = std::getenv("FIRST_READS_OUT");
    if (!range || !file || !std::strchr(range, '-'))
        return;
    unsetenv("LD_PRELOAD"); // the program's children run as they are
    uintptr_t base = 0;
    dl_iterate_phdr(findProgram, &base);
    const uintptr_t start = std::strtoull(range, nullptr, 16);
    const uintptr_t end = std::strtoull(std::strchr(range, '-') + 1, nullptr, 16);
    // Whole pages only: the pages the range shares hold other sections.
    rangeStart = (base + start + 4095) & ~uintptr_t(4095);
    rangeEnd = (base + end) & ~uintptr_t(4095);
    if (rangeEnd <= rangeStart)
        return;
    out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0)
        return;
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    realSigaction()(SIGSEGV, &action, nullptr);
    mprotect(reinterpret_cast<void*>(rangeStart), rangeEnd - rangeStart, PROT_NONE);
}

} // namespace

extern "C" int sigaction(int signalNumber, const struct sigaction* __restrict action, struct sigaction* __restrict old) noexcept
{
    if (signalNumber == SIGSEGV && out >= 0 && action) {
        if (old)
            std::memset(old, 0, sizeof *old);
        return 0;
    }
    return realSigaction()(signalNumber, action, old);
}

extern "C" SignalHandler signal(int signalNumber, SignalHandler handler) noexcept
{
    static auto real = reinterpret_cast<SignalFunction>(dlsym(RTLD_NEXT, "signal"));
    if (signalNumber == SIGSEGV && out >= 0)
        return SIG_DFL;
    return real(signalNumber, handler);
}
