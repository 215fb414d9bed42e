#include "platform/LibraryCodePages.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/mman.h>

namespace velm {

namespace {

/// Each mapping of a file in /proc/self/smaps: its range, permissions, path
/// and how much of it is the process's own copy (pages written since it was
/// mapped, by a relocation or a debugger's breakpoint).
void forEachFileMapping(
    const std::function<void(std::uintptr_t, std::uintptr_t, const char*, const char*, bool written)>& visit)
{
    FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return;
    char line[4096];
    struct Mapping {
        unsigned long from = 0;
        unsigned long to = 0;
        char permissions[5] = {};
        char path[4096] = {};
        bool written = false;
    };
    Mapping current;
    bool haveCurrent = false;
    const auto flush = [&] {
        if (haveCurrent && current.path[0] == '/')
            visit(std::uintptr_t(current.from), std::uintptr_t(current.to), current.permissions, current.path,
                  current.written);
    };
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long from = 0;
        unsigned long to = 0;
        char permissions[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &from, &to, permissions, &pathAt) >= 3 && pathAt > 0) {
            flush();
            current = Mapping{};
            current.from = from;
            current.to = to;
            std::memcpy(current.permissions, permissions, sizeof permissions);
            char* path = line + pathAt;
            path[std::strcspn(path, "\n")] = '\0';
            std::snprintf(current.path, sizeof current.path, "%s", path);
            haveCurrent = true;
            continue;
        }
        unsigned long kilobytes = 0;
        if (std::sscanf(line, "Anonymous: %lu kB", &kilobytes) == 1 && kilobytes > 0)
            current.written = true;
    }
    flush();
    std::fclose(smaps);
}

} // namespace

LibraryCodePages LibraryCodePages::markNow()
{
    LibraryCodePages mark;
    forEachFileMapping(
        [&](std::uintptr_t, std::uintptr_t, const char*, const char* path, bool) { mark.m_before.insert(path); });
    return mark;
}

const LibraryCodePages& LibraryCodePages::beforeOpenGl()
{
    static const LibraryCodePages mark = markNow();
    return mark;
}

std::uint64_t LibraryCodePages::releaseLoadedSince() const
{
    std::uint64_t released = 0;
    forEachFileMapping(
        [&](std::uintptr_t from, std::uintptr_t to, const char* permissions, const char* path, bool written) {
            // A private mapping that may run and holds no page of its own has
            // the file's bytes as they are on disk: dropping its pages loses
            // nothing. One with a written page (a relocated text, a breakpoint)
            // would lose what was written, and is kept.
            if (std::strcmp(permissions, "r-xp") != 0 || written || loadedBefore(path))
                return;
            if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
                released += to - from;
        });
    return released;
}

} // namespace velm
