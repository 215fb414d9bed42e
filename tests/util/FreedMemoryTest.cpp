#include "util/FreedMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

using namespace velm;

namespace {

/// This process's resident anonymous memory, in MB.
double residentAnonymousMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).simplified().split(' ').value(0).toDouble() / 1024;
    return -1;
}

/// A note's copy of megabytes made and freed twice: glibc learns from the
/// first how large a block to keep in the heap, so the second comes from it.
void copyAndFreeTwice()
{
    constexpr size_t kBlock = size_t(24) << 20;
    for (int i = 0; i < 2; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        std::memset(block, i + 1, kBlock);
        std::free(block);
    }
}

TEST(FreedMemory, MegabytesFreedOnAnyThreadAreNoLongerResident)
{
    FreedMemory::returnLargeBlocksWhenFreed();
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "on a worker thread" : "on this thread");
        const double before = residentAnonymousMb();
        ASSERT_GE(before, 0);
        if (worker)
            std::thread(copyAndFreeTwice).join();
        else
            copyAndFreeTwice();
        EXPECT_LT(residentAnonymousMb() - before, 4) << "of 24 MB freed";
    }
}

} // namespace
