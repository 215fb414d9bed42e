#pragma once

// What a process holds in memory, read as a process monitor reads it, from
// /proc/PID/smaps_rollup:
//
//   private  Private_Clean + Private_Dirty: pages no other process maps,
//            what the process itself costs the machine (USS);
//   pss      its fair share of every page it maps;
//   rss      every page it maps, shared library code the kernel keeps or
//            drops as it likes among them: beside the others, for reference.
//
// Budgets are set on private memory. Header-only and the standard library
// only, like BenchFigure.h, so every benchmark program can use it.

#include "BenchFigure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velm::bench {

struct ProcessMemory {
    double rssKb = NAN;
    double pssKb = NAN;
    double privateKb = NAN; ///< Private_Clean + Private_Dirty
    double privateDirtyKb = NAN;

    bool known() const { return !std::isnan(privateKb); }
    double rssMb() const { return rssKb / 1024.0; }
    double pssMb() const { return pssKb / 1024.0; }
    double privateMb() const { return privateKb / 1024.0; }

    /// What this holds over `base`, figure by figure.
    ProcessMemory over(const ProcessMemory& base) const
    {
        return {rssKb - base.rssKb, pssKb - base.pssKb, privateKb - base.privateKb,
                privateDirtyKb - base.privateDirtyKb};
    }
    /// The larger of the two, figure by figure (a peak over samples).
    ProcessMemory atLeast(const ProcessMemory& other) const
    {
        if (!known())
            return other;
        if (!other.known())
            return *this;
        return {std::max(rssKb, other.rssKb), std::max(pssKb, other.pssKb), std::max(privateKb, other.privateKb),
                std::max(privateDirtyKb, other.privateDirtyKb)};
    }
};

/// `pid`'s memory now (this process's for 0); unknown when it cannot be read.
inline ProcessMemory processMemory(long pid = 0)
{
    const std::string path = pid > 0 ? "/proc/" + std::to_string(pid) + "/smaps_rollup" : "/proc/self/smaps_rollup";
    std::ifstream rollup(path);
    ProcessMemory memory;
    if (!rollup)
        return memory;
    double clean = NAN, dirty = NAN;
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        double kb = NAN;
        if (!(fields >> key >> kb))
            continue;
        if (key == "Rss:")
            memory.rssKb = kb;
        else if (key == "Pss:")
            memory.pssKb = kb;
        else if (key == "Private_Clean:")
            clean = kb;
        else if (key == "Private_Dirty:")
            dirty = kb;
    }
    memory.privateKb = clean + dirty;
    memory.privateDirtyKb = dirty;
    return memory;
}

namespace detail {

/// The page frames `pid` has present, each with how many of its pages map
/// it; empty when they cannot be read (the frames need root).
inline std::unordered_map<std::uint64_t, int> presentFrames(long pid)
{
    std::unordered_map<std::uint64_t, int> frames;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream maps(proc + "/maps");
    const int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (!maps || pagemap < 0) {
        if (pagemap >= 0)
            ::close(pagemap);
        return frames;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    std::string line;
    std::vector<std::uint64_t> entries;
    while (std::getline(maps, line)) {
        if (line.find("[vsyscall]") != std::string::npos)
            continue;
        std::uint64_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) != 2 || end <= start)
            continue;
        entries.resize((end - start) / std::uint64_t(page));
        const ssize_t bytes = ::pread(pagemap, entries.data(), entries.size() * sizeof(std::uint64_t),
                                      off_t(start / std::uint64_t(page) * sizeof(std::uint64_t)));
        for (ssize_t i = 0; i < bytes / ssize_t(sizeof(std::uint64_t)); ++i) {
            const std::uint64_t entry = entries[std::size_t(i)];
            const std::uint64_t frame = entry & ((std::uint64_t(1) << 55) - 1);
            if ((entry >> 63) & 1 && frame != 0)
                ++frames[frame];
        }
    }
    ::close(pagemap);
    return frames;
}

} // namespace detail

/// `pid`'s private memory in kB as it would be were the `others` not running:
/// its pages that no process but those maps. A test's own programs (a Qt text
/// field, the benchmark itself) share the application's library pages, which
/// on a user's desktop without such programs are its own. Unknown (NAN)
/// where page frames cannot be read.
inline double privateKbWithout(long pid, const std::vector<long>& others)
{
    const std::unordered_map<std::uint64_t, int> frames = detail::presentFrames(pid);
    const int counts = ::open("/proc/kpagecount", O_RDONLY | O_CLOEXEC);
    if (frames.empty() || counts < 0) {
        if (counts >= 0)
            ::close(counts);
        return NAN;
    }
    std::unordered_map<std::uint64_t, int> elsewhere;
    for (const long other : others)
        for (const auto& [frame, maps] : detail::presentFrames(other))
            elsewhere[frame] += maps;
    double kb = 0;
    const double pageKb = double(::sysconf(_SC_PAGESIZE)) / 1024.0;
    for (const auto& [frame, maps] : frames) {
        std::uint64_t mapped = 0;
        if (::pread(counts, &mapped, sizeof mapped, off_t(frame * sizeof mapped)) != ssize_t(sizeof mapped))
            continue;
        // Private as a process monitor counts it: mapped once, by this process.
        const auto found = elsewhere.find(frame);
        if (std::int64_t(mapped) - (found == elsewhere.end() ? 0 : found->second) <= 1)
            kb += pageKb * maps;
    }
    ::close(counts);
    return kb;
}

/// The processes other than `pid` that map Qt: other Qt programs, another
/// instance of the program, a benchmark itself. Budgets hold for a desktop
/// where no other program maps Qt, so the pages `pid` shares with these are
/// its own there (pass them to privateKbWithout). The desktop's own services
/// (the sound server, the bus, the X server) share what they share on any
/// desktop.
inline std::vector<long> otherQtPrograms(long pid)
{
    std::vector<long> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long other = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || other <= 0 || other == pid)
            continue;
        std::ifstream maps(std::string("/proc/") + entry->d_name + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            if (line.find("/libQt6Core.so") != std::string::npos) {
                found.push_back(other);
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

/// The idle program's private memory where no other program maps Qt, in MB.
/// An empty Qt Widgets program with its window holds 17 MB there (the
/// startup benchmark measures it beside): this leaves 13 MB for what the
/// program holds at idle (its tray, shortcuts, sound server and bus clients,
/// database), which was 11 MB when it was set.
inline constexpr double kIdlePrivateAloneBudgetMb = 30;

/// One line for people: "private 19.6 MB, PSS 24.1 MB, RSS 98.0 MB".
inline std::string describeMemory(const ProcessMemory& memory)
{
    char text[160];
    std::snprintf(text, sizeof text, "private %.1f MB (dirty %.1f), PSS %.1f MB, RSS %.1f MB", memory.privateMb(),
                  memory.privateDirtyKb / 1024.0, memory.pssMb(), memory.rssMb());
    return text;
}

/// The three figures of a memory row, `<stem>-private` (with the budget, in
/// figure's unit, when one is given), `<stem>-pss` and `<stem>-rss`.
inline void benchMemory(const std::string& stem, const ProcessMemory& memory, double privateBudget = NAN,
                        const char* unit = "MB")
{
    const double scale = std::string(unit) == "KiB" || std::string(unit) == "kB" ? 1.0 : 1024.0;
    const std::string privateName = stem + "-private";
    if (std::isnan(privateBudget))
        benchFigure(privateName.c_str(), memory.privateKb / scale, unit);
    else
        benchAtMost(privateName.c_str(), memory.privateKb / scale, unit, privateBudget);
    benchFigure((stem + "-pss").c_str(), memory.pssKb / scale, unit);
    benchFigure((stem + "-rss").c_str(), memory.rssKb / scale, unit);
}

} // namespace velm::bench
