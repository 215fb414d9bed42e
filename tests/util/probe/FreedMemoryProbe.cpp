// Runs what the allocator set-up promises in a fresh process, set up first
// thing in main as the application is, and prints one "name value" line per
// figure for FreedMemoryTest to read.
#include "util/FreedMemory.h"

#include <QThreadPool>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

/// This process's resident anonymous memory, in MB.
double residentAnonymousMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    }
    return -1;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/// A block of `bytes` made, filled and freed: a frame's picture.
void fillAndFree(std::size_t bytes, int value)
{
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (!block)
        std::abort();
    std::memset(block, value, bytes);
    // Keeps the compiler from dropping the block.
    __asm__ volatile("" : : "r"(block) : "memory");
    std::free(block);
}

} // namespace

int main()
{
    velm::FreedMemory::reuseFreedBlocks();
    // A 2560x1600 picture, twice: the second reuses the first's pages.
    constexpr std::size_t kPicture = std::size_t(2560) * 1600 * 4;
    fillAndFree(kPicture, 1);
    const long before = minorFaults();
    fillAndFree(kPicture, 2);
    std::printf("second-picture-faulted-pages %ld of %zu\n", minorFaults() - before, kPicture / 4096);

    // Megabytes freed on a worker thread and on this one, then given back.
    constexpr std::size_t kNote = std::size_t(24) << 20;
    const double start = residentAnonymousMb();
    std::thread([] {
        fillAndFree(kNote, 3);
        fillAndFree(kNote, 4);
    }).join();
    fillAndFree(kNote, 5);
    velm::FreedMemory::returnToSystem();
    QThreadPool::globalInstance()->waitForDone();
    std::printf("kept-after-return-mb %.1f\n", residentAnonymousMb() - start);
    return 0;
}
