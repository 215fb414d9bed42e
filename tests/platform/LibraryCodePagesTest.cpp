#include "platform/LibraryCodePages.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

using velm::LibraryCodePages;

namespace {

/// Kilobytes of this process's page tables that hold `file`'s mappings of
/// `permissions`, from /proc/self/smaps.
long residentKilobytes(const std::string& file, const char* permissions)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    bool counting = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[0].contains('-')) {
            counting = fields[1] == permissions && fields[5].toStdString() == file;
        } else if (counting && line.startsWith("Rss:")) {
            total += fields.value(1).toLong();
        }
    }
    return total;
}

struct Probe {
    explicit Probe(const char* path) : path(realpathOf(path)), handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle) {
            call = reinterpret_cast<int (*)()>(dlsym(handle, "code_pages_probe_call"));
            name = reinterpret_cast<const char* (*)(int)>(dlsym(handle, "code_pages_probe_name"));
        }
    }
    ~Probe()
    {
        if (handle)
            dlclose(handle);
    }
    static std::string realpathOf(const char* path)
    {
        char* real = ::realpath(path, nullptr);
        std::string result = real ? real : path;
        std::free(real);
        return result;
    }
    bool loaded() const { return handle && call && name; }
    long residentCode() const { return residentKilobytes(path, "r-xp"); }

    std::string path;
    void* handle;
    int (*call)() = nullptr;
    const char* (*name)(int) = nullptr;
};

} // namespace

// Code of a library loaded after the mark is handed back and read in again
// when it runs; what the library wrote (its counter) and what the loader
// relocated (its table of names) stay; a library loaded before the mark
// keeps its code resident.
TEST(LibraryCodePages, HandsBackOnlyTheCodeOfLibrariesLoadedAfterTheMark)
{
    Probe before(VELM_CODE_PAGES_BEFORE);
    ASSERT_TRUE(before.loaded()) << dlerror();
    const LibraryCodePages mark = LibraryCodePages::markNow();
    EXPECT_TRUE(mark.loadedBefore(before.path));
    Probe after(VELM_CODE_PAGES_AFTER);
    ASSERT_TRUE(after.loaded()) << dlerror();
    EXPECT_FALSE(mark.loadedBefore(after.path));

    ASSERT_EQ(before.call(), 1);
    ASSERT_EQ(after.call(), 1);
    ASSERT_STREQ(after.name(1), "beta");
    ASSERT_GT(before.residentCode(), 0);
    ASSERT_GT(after.residentCode(), 0);

    EXPECT_GT(mark.releaseLoadedSince(), 0u);
    EXPECT_EQ(after.residentCode(), 0) << "the later library's code stayed resident";
    EXPECT_GT(before.residentCode(), 0) << "the earlier library's code was handed back";

    // Run again: the same code, the counter it kept, the relocated table.
    EXPECT_EQ(after.call(), 2);
    EXPECT_STREQ(after.name(2), "gamma");
    EXPECT_STREQ(after.name(0), "alpha");
    EXPECT_GT(after.residentCode(), 0);
    EXPECT_EQ(before.call(), 2);
}

// A code page the process wrote (a relocated text, a debugger's breakpoint)
// is the process's own copy: handed back, it would read the file's bytes
// again and lose what was written.
TEST(LibraryCodePages, KeepsTheCodeOfAMappingThePageOfWhichTheProcessWrote)
{
    const LibraryCodePages mark = LibraryCodePages::markNow();
    Probe after(VELM_CODE_PAGES_AFTER);
    ASSERT_TRUE(after.loaded()) << dlerror();
    ASSERT_EQ(after.call(), 1);

    std::uintptr_t codeEnd = 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "r-xp" && fields[5].toStdString() == after.path)
            codeEnd = std::uintptr_t(fields[0].split('-').value(1).toULongLong(nullptr, 16));
    }
    ASSERT_NE(codeEnd, 0u) << "no code mapping of " << after.path;

    // The last byte of the code mapping is past the functions the test runs.
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    void* lastPage = reinterpret_cast<void*>((codeEnd - 1) & ~(pageSize - 1));
    auto* lastByte = reinterpret_cast<volatile unsigned char*>(codeEnd - 1);
    ASSERT_EQ(::mprotect(lastPage, pageSize, PROT_READ | PROT_WRITE), 0);
    const unsigned char written = static_cast<unsigned char>(*lastByte ^ 0x5a);
    *lastByte = written;
    ASSERT_EQ(::mprotect(lastPage, pageSize, PROT_READ | PROT_EXEC), 0);

    mark.releaseLoadedSince();
    EXPECT_EQ(*lastByte, written) << "the page the process wrote was handed back";
    EXPECT_EQ(after.call(), 2);
}
