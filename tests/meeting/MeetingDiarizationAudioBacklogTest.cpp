/*
 * Checks a backlog that spills two equally long channels of float samples to disk and gives them
 * back in order. The tests drive it through append and readNext and watch writtenSamples as the
 * running count. Misuse and a spent quota are told apart by the kind of Backlog::Error, while file
 * trouble is checked only as an Error. A full disk is played by replacing one function of FileIO,
 * and the default folder is tested with the environment pointed at temporary folders.
 */
#include "meeting/MeetingDiarizationAudioBacklog.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace velm {
namespace {

using Backlog = MeetingDiarizationAudioBacklog;
using Kind = Backlog::Error::Kind;

// Empty when nothing was thrown, so a comparison with a kind fails in that case too. Other
// exceptions pass through and fail the test.
std::optional<Kind> kindOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Backlog::Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Consecutive values, so a lost, repeated or moved sample shows: ramp(3, 100000) gives 100000,
// 100001, 100002. A float holds whole numbers of this size exactly.
std::vector<float> ramp(std::size_t n, float from)
{
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = from + float(i);
    return samples;
}

TEST(MeetingDiarizationAudioBacklog, AppendsAndReadsInOrderBitForBit)
{
    test::TempDir dir;
    Backlog backlog(Backlog::kDefaultQuotaBytes, dir.path());
    backlog.append({}, {});
    EXPECT_EQ(backlog.writtenSamples(), 0);
    EXPECT_EQ(kindOf([&] { backlog.append(ramp(3, 0), ramp(4, 0)); }), Kind::mismatchedChannelLengths);
    // A read size of zero is an error, while a valid read from an empty backlog just returns
    // nothing.
    EXPECT_EQ(kindOf([&] { backlog.readNext(0); }), Kind::invalidReadSize);
    EXPECT_FALSE(backlog.readNext(10));

    // The channels' values do not overlap (0 to 19999 and 100000 to 119999), so swapped channels
    // would be noticed.
    backlog.append(ramp(20000, 0), ramp(20000, 100000));
    std::vector<std::int64_t> sizes;
    std::vector<float> system;
    std::vector<float> microphone;
    while (auto frames = backlog.readNext(8000)) {
        sizes.push_back(std::int64_t(frames->first.size()));
        system.insert(system.end(), frames->first.begin(), frames->first.end());
        microphone.insert(microphone.end(), frames->second.begin(), frames->second.end());
    }
    // The last read is short rather than refused: 20000 - 2 * 8000 = 4000.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{8000, 8000, 4000}));
    EXPECT_EQ(system, ramp(20000, 0));
    EXPECT_EQ(microphone, ramp(20000, 100000));

    // Values that == cannot check: -0.0 equals 0.0 and a NaN differs from itself, hence the memcmp
    // over 4 bytes a sample. The append also comes after everything was read, so a drained backlog
    // has to go on working.
    const std::vector<float> odd{-0.0f, std::numeric_limits<float>::infinity(), std::nanf("0x123"), 1e-45f};
    backlog.append(odd, odd);
    const auto back = backlog.readNext(100);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->first.size(), odd.size());
    EXPECT_EQ(std::memcmp(back->first.data(), odd.data(), odd.size() * 4), 0);
    EXPECT_EQ(std::memcmp(back->second.data(), odd.data(), odd.size() * 4), 0);
}

TEST(MeetingDiarizationAudioBacklog, TheQuotaCountsEverythingWritten)
{
    test::TempDir dir;
    // 10 samples * 2 channels * 4 bytes = 80, so the first append fits exactly and one more sample
    // per channel, 8 bytes, does not.
    Backlog backlog(80, dir.path());
    backlog.append(ramp(10, 0), ramp(10, 0));
    EXPECT_EQ(kindOf([&] { backlog.append(ramp(1, 0), ramp(1, 0)); }), Kind::quotaExceeded);
    // Reading everything out gives no room back; the append after it is still refused.
    while (backlog.readNext(4)) {
    }
    EXPECT_EQ(kindOf([&] { backlog.append(ramp(1, 0), ramp(1, 0)); }), Kind::quotaExceeded);
    EXPECT_EQ(backlog.writtenSamples(), 10);
    // With the largest limit, a sum that goes past it would wrap round to a small number; a small
    // append still has to pass.
    Backlog huge(std::numeric_limits<std::uint64_t>::max(), dir.path());
    EXPECT_NO_THROW(huge.append(ramp(2, 0), ramp(2, 0)));
}

TEST(MeetingDiarizationAudioBacklog, SpillFilesHaveNoNameAndVanish)
{
    test::TempDir dir;
    {
        Backlog backlog(Backlog::kDefaultQuotaBytes, dir.path());
        backlog.append(ramp(1000, 0), ramp(1000, 0));
        // Listed while the backlog is open and holds data, hidden entries included. A file without
        // a name gives its space back once its descriptor is closed, even when the process dies.
        EXPECT_TRUE(QDir(dir.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_THROW(Backlog(Backlog::kDefaultQuotaBytes, dir.filePath(QStringLiteral("missing"))), Error);
}

TEST(MeetingDiarizationAudioBacklog, AFullDiskFailsTheAppendAndKeepsTheCounters)
{
    test::TempDir dir;
    Backlog::FileIO io = Backlog::FileIO::system();
    bool full = false;
    auto write = io.pwrite;
    // The real pwrite was copied out first, otherwise the replacement would call itself. The flag
    // is held by reference, so the test can still switch it after the backlog has taken its copy
    // of io.
    io.pwrite = [&full, write](int fd, const void* data, size_t bytes, off_t offset) -> ssize_t {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        return write(fd, data, bytes, offset);
    };
    Backlog backlog(Backlog::kDefaultQuotaBytes, dir.path(), io);
    backlog.append(ramp(100, 0), ramp(100, 0));
    full = true;
    EXPECT_THROW(backlog.append(ramp(100, 0), ramp(100, 0)), Error);
    EXPECT_EQ(backlog.writtenSamples(), 100);
    full = false;
    backlog.append(ramp(5, 7), ramp(5, 7));
    // Takes the first 100 samples. The next read must then give 7 to 11 and nothing of the append
    // that failed in between.
    backlog.readNext(100);
    EXPECT_EQ(backlog.readNext(100)->first, ramp(5, 7));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

/// Points a variable of the environment elsewhere for one test.
class ScopedEnvironment {
public:
    // qgetenv gives an empty result for an unset variable as well as an empty one, so m_had
    // remembers which it was. The name is kept as a pointer and has to outlive the object.
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Qt reports the current user's rights apart from the owner's, so both sets are masked out. An
// empty result means group and others have no rights.
QFile::Permissions groupOrOtherRights(const QString& path)
{
    return QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                             QFile::WriteUser | QFile::ExeUser);
}

TEST(MeetingDiarizationAudioBacklog, SpillsToAPrivateFolderOfTheCacheNotToTheSharedRuntimeFolder)
{
    test::TempDir cache;
    test::TempDir runtime;
    // Declared after the folders, so the variables are restored before the folders are removed.
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.path());
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    const QString expected = cache.filePath(QStringLiteral("velmorandine/meeting-audio"));

    // Made private, and made private again when something widened it.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Backlog::defaultSpillFolder(), expected) << round;
        EXPECT_TRUE(QFileInfo(expected).isDir()) << round;
        EXPECT_EQ(groupOrOtherRights(expected), QFile::Permissions()) << round;
        // The hex digits stand for owner, user, group and other: here group and others may read
        // and enter. The second round has to take that away, and after the second widening the
        // default constructor below has to.
        QFile::setPermissions(expected, QFile::Permissions(0x7755));
    }

    Backlog backlog; // the default folder
    backlog.append(ramp(1000, 0), ramp(1000, 0));
    EXPECT_TRUE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(groupOrOtherRights(expected), QFile::Permissions());
}

} // namespace
} // namespace velm
