// Records which of a running program's functions are called, and in which
// phase first: a one-shot breakpoint on each function's first byte, put back
// at its first call. Built and run by scripts/startup-order, never by the
// build: the profiled run's code pages are all made private by the
// breakpoints, so its memory figures mean nothing.
//
//   first-calls PID FUNCTIONS OUT
//
// FUNCTIONS holds the program's function addresses (hexadecimal, as its
// symbol table has them), one a line. SIGUSR1 ends a phase: the addresses
// first called in it are written to OUT.<n> (n from 1). The last phase ends
// when the program ends, or at SIGTERM, which ends the program too (its
// code still holds breakpoints that nothing would take back).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

volatile sig_atomic_t phaseEnded = 0;
volatile sig_atomic_t stopAsked = 0;

struct Breakpoint {
    uint64_t address; // in the process
    uint8_t original;
    bool planted;
};

std::vector<Breakpoint> breakpoints;
std::vector<uint64_t> phaseHits;
uint64_t base = 0;
int memory = -1;
int phase = 1;
std::string outPrefix;

Breakpoint* find(uint64_t address)
{
    auto it = std::lower_bound(breakpoints.begin(), breakpoints.end(), address,
                               [](const Breakpoint& b, uint64_t a) { return b.address < a; });
    return it != breakpoints.end() && it->address == address ? &*it : nullptr;
}

void writePhase()
{
    const std::string path = outPrefix + "." + std::to_string(phase++);
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::perror(path.c_str());
        return;
    }
    for (const uint64_t hit : phaseHits)
        std::fprintf(out, "%llx\n", static_cast<unsigned long long>(hit - base));
    std::fclose(out);
    std::fprintf(stderr, "first-calls: %s: %zu functions\n", path.c_str(), phaseHits.size());
    phaseHits.clear();
}

uint64_t programBase(int pid, std::string& program)
{
    char exe[4096];
    const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    if (length <= 0)
        return 0;
    program.assign(exe, size_t(length));
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0, offset = 0;
        char permissions[8] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx", &start, &end, permissions, &offset) == 4 && offset == 0 &&
            line.size() >= program.size() && line.compare(line.size() - program.size(), program.size(), program) == 0)
            return start;
    }
    return 0;
}

std::vector<int> tasks(int pid)
{
    std::vector<int> ids;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.push_back(std::atoi(entry->d_name));
        closedir(dir);
    }
    return ids;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: first-calls PID FUNCTIONS OUT\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    outPrefix = argv[3];
    std::string program;
    base = programBase(pid, program);
    if (!base) {
        std::fprintf(stderr, "first-calls: no program mapped in process %d\n", pid);
        return 1;
    }
    {
        std::ifstream functions(argv[2]);
        std::set<uint64_t> addresses;
        std::string line;
        while (std::getline(functions, line))
            if (!line.empty())
                addresses.insert(base + std::stoull(line, nullptr, 16));
        for (const uint64_t address : addresses)
            breakpoints.push_back({address, 0, false});
    }
    memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR);
    if (memory < 0) {
        std::perror("first-calls: /proc/PID/mem");
        return 1;
    }

    // The signals are taken only while waiting, so none is missed between a
    // check of the flags and the wait.
    struct sigaction action {};
    action.sa_handler = [](int) { phaseEnded = 1; };
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = [](int) { stopAsked = 1; };
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = [](int) {};
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t taken, waiting;
    sigemptyset(&taken);
    for (const int s : {SIGUSR1, SIGTERM, SIGINT, SIGCHLD})
        sigaddset(&taken, s);
    sigprocmask(SIG_BLOCK, &taken, &waiting);
    for (const int s : {SIGUSR1, SIGTERM, SIGINT, SIGCHLD})
        sigdelset(&waiting, s);

    // Every thread stopped before the code is changed; threads started
    // meanwhile are attached by the next pass.
    std::set<int> traced;
    std::unordered_map<int, int> pendingSignal;
    for (bool added = true; added;) {
        added = false;
        for (const int tid : tasks(pid)) {
            if (traced.count(tid))
                continue;
            if (ptrace(PTRACE_SEIZE, tid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL)) !=
                    0 ||
                ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
                continue;
            int status = 0;
            if (waitpid(tid, &status, __WALL) != tid || !WIFSTOPPED(status))
                continue;
            if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP)
                pendingSignal[tid] = WSTOPSIG(status);
            traced.insert(tid);
            added = true;
        }
    }
    size_t planted = 0;
    for (Breakpoint& b : breakpoints) {
        static const uint8_t trap = 0xcc;
        if (pread(memory, &b.original, 1, off_t(b.address)) == 1 && pwrite(memory, &trap, 1, off_t(b.address)) == 1) {
            b.planted = true;
            ++planted;
        }
    }
    std::fprintf(stderr, "first-calls: %zu threads, %zu of %zu breakpoints\n", traced.size(), planted,
                 breakpoints.size());
    for (const int tid : traced)
        ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(long(pendingSignal[tid])));

    while (!traced.empty()) {
        if (phaseEnded) {
            phaseEnded = 0;
            writePhase();
        }
        if (stopAsked)
            break;
        int status = 0;
        const int tid = waitpid(-1, &status, __WALL | WNOHANG);
        if (tid == 0) {
            sigsuspend(&waiting);
            continue;
        }
        if (tid < 0)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            traced.erase(tid);
            continue;
        }
        if (!WIFSTOPPED(status))
            continue;
        const int event = status >> 16;
        const int signal = WSTOPSIG(status);
        traced.insert(tid); // a new thread's first stop
        long deliver = 0;
        if (event == 0 && signal == SIGTRAP) {
            user_regs_struct registers{};
            ptrace(PTRACE_GETREGS, tid, nullptr, &registers);
            if (Breakpoint* b = find(registers.rip - 1)) {
                // Another thread may have reached it before it was put back.
                if (b->planted) {
                    pwrite(memory, &b->original, 1, off_t(b->address));
                    b->planted = false;
                    phaseHits.push_back(b->address);
                }
                registers.rip -= 1;
                ptrace(PTRACE_SETREGS, tid, nullptr, &registers);
            } else {
                deliver = signal;
            }
        } else if (event == 0) {
            deliver = signal;
        }
        ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(deliver));
    }
    writePhase();
    return 0;
}
