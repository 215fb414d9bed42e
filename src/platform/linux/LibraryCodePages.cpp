#include "platform/LibraryCodePages.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include <malloc.h>

#include <sys/mman.h>

namespace velm {

namespace {

/// Each mapping of a file in /proc/self/maps: its range, permissions and path.
void forEachFileMapping(const std::function<void(std::uintptr_t, std::uintptr_t, const char*, const char*)>& visit)
{
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0;
        unsigned long to = 0;
        char permissions[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &from, &to, permissions, &pathAt) < 3 || pathAt <= 0)
            continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = '\0';
        if (path[0] == '/')
            visit(std::uintptr_t(from), std::uintptr_t(to), permissions, path);
    }
    std::fclose(maps);
}

} // namespace

LibraryCodePages LibraryCodePages::markNow()
{
    LibraryCodePages mark;
    forEachFileMapping(
        [&](std::uintptr_t, std::uintptr_t, const char*, const char* path) { mark.m_before.insert(path); });
    return mark;
}

void LibraryCodePages::releaseFreeHeap()
{
    ::malloc_trim(0);
}

const LibraryCodePages& LibraryCodePages::beforeOpenGl()
{
    static const LibraryCodePages mark = markNow();
    return mark;
}

std::uint64_t LibraryCodePages::releaseLoadedSince() const
{
    std::uint64_t released = 0;
    forEachFileMapping([&](std::uintptr_t from, std::uintptr_t to, const char* permissions, const char* path) {
        // A private mapping that may run and not be written holds the file's
        // bytes as they are on disk: dropping its pages loses nothing.
        if (std::strcmp(permissions, "r-xp") != 0 || loadedBefore(path))
            return;
        if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
            released += to - from;
    });
    return released;
}

} // namespace velm
