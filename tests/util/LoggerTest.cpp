/*
 * Checks the exact lines, levels and public flags that reach a log sink, which errors go on to the
 * crash reporter, and when the local crash reporter writes a file. The fixture puts a recording
 * reporter in place, and install adds a sink that keeps what it is given. Both are set
 * process-wide, so TearDown removes them before another test runs. Tests log first and then read
 * the recorded lists.
 */
#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace velm;

namespace {

// Keeps lines, levels and flags in three parallel lists: index i describes the same write in each.
// The lock keeps them in step when several threads log, but the tests read the lists without it,
// so reading must wait until logging is done.
class CapturingSink : public LogSink {
public:
    // The levels are copied into a vector because an initializer_list does not own its elements;
    // those of a braced argument are gone soon after the call.
    explicit CapturingSink(std::initializer_list<LogLevel> enabled) : m_enabled(enabled) {}
    bool isEnabled(LogLevel level) const override
    {
        return std::find(m_enabled.begin(), m_enabled.end(), level) != m_enabled.end();
    }
    // Does not check the level itself. A line of a disabled level is kept out only if the logger
    // asks isEnabled first, which is what the tests on disabled levels rely on.
    void write(LogLevel level, const QString& line, bool isPublic) override
    {
        std::lock_guard lock(m_mutex);
        lines.append(line);
        levels.push_back(level);
        publicFlags.push_back(isPublic);
    }
    QStringList lines;
    std::vector<LogLevel> levels;
    std::vector<bool> publicFlags;

private:
    std::vector<LogLevel> m_enabled;
    std::mutex m_mutex;
};

// Stores the readable description of each captured error and ignores breadcrumbs and spans. It
// reports itself as started from the beginning, so no call to start is needed.
class RecordingReporter : public CrashReporter {
public:
    void start(const CrashReporterOptions&) override {}
    bool isStarted() const override { return true; }
    void captureError(const std::exception& error) override { captured.append(localizedDescriptionOf(error)); }
    void addBreadcrumb(const QString&, const QString&) override {}
    void bindSpanToScope(std::shared_ptr<Span>) override {}
    void unbindSpanFromScope(const std::shared_ptr<Span>&) override {}
    std::shared_ptr<Span> scopeSpan() const override { return nullptr; }
    QStringList captured;
};

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reporter = std::make_shared<RecordingReporter>();
        setCrashReporter(reporter);
    }
    void TearDown() override
    {
        Logger::shared().setSinks({});
        setCrashReporter(nullptr);
    }
    // Replaces whatever sinks were set. The returned pointer shares ownership, so a test can still
    // read the lines after the logger has let go of the sink.
    std::shared_ptr<CapturingSink> install(std::initializer_list<LogLevel> enabled)
    {
        auto sink = std::make_shared<CapturingSink>(enabled);
        Logger::shared().setSinks({sink});
        return sink;
    }
    std::shared_ptr<RecordingReporter> reporter;
};

constexpr auto kAll = {LogLevel::debug, LogLevel::info, LogLevel::error, LogLevel::fault};

} // namespace

TEST(LogItems, JoinsItemsAsPlainText)
{
    EXPECT_EQ(joinLogItems("a", 3, true), "a 3 true");
    // An empty optional is written as "nil", a filled one as its bare value, with no trace of the
    // wrapper.
    EXPECT_EQ(joinLogItems(std::optional<int>()), "nil");
    EXPECT_EQ(joinLogItems(std::optional<int>(5)), "5");
    EXPECT_EQ(joinLogItems(), "");
    EXPECT_EQ(joinLogItems(QStringLiteral("x"), false, 2.5, std::nullopt), "x false 2.5 nil");
}

TEST(LogItems, SourceFileNameIsBareNameBeforeFirstDot)
{
    // The folder part goes first, then everything from the first dot, not the last: "A.b.c"
    // becomes "A". A path ending in a slash has no file name and gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/y/ModeManager.src", "ModeManager"},
        {"Utilities/FileUtilities.src", "FileUtilities"},
        {"A.b.c", "A"},
        {"NoDot", "NoDot"},
        {"", ""},
        {"/trailing/", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(logSourceFileName(path), QString::fromLatin1(expected)) << path;
}

TEST_F(LoggerTest, LinesAreByteExactForEachFormat)
{
    auto sink = install(kAll);
    const QString name = Logger::appDisplayName();
    const DomainError error(QStringLiteral("D"), 7, QStringLiteral("it broke"));

    // __LINE__ + 1 names the line of the log call, so the call must stay directly below. A line
    // put between them breaks the expected number.
    const int debugLine = __LINE__ + 1;
    logDebug("step", 1, true);
    const int errorLine = __LINE__ + 1;
    logErrorMessage("bad", "thing");
    const int withErrorLine = __LINE__ + 1;
    logError("upload failed", error);
    const int withoutErrorLine = __LINE__ + 1;
    logError("no error here");
    logMessage("hello", 2);
    logPublicMessage("public hello");
    // Takes the error by pointer. With one, its description follows after a colon; without one,
    // the message stands alone. Neither form carries the file and line.
    logMessageWithError("uncaught", &error);
    logMessageWithError("uncaught plain");

    // This is the test's own file name up to the first dot, so renaming the file changes the
    // expected lines.
    const QString file = QStringLiteral("LoggerTest");
    const QStringList expected = {
        QStringLiteral("[%1][%2:%3] step 1 true").arg(name, file).arg(debugLine),
        QStringLiteral("[%1][%2:%3] bad thing").arg(name, file).arg(errorLine),
        QStringLiteral("[%1][%2:%3] upload failed: it broke").arg(name, file).arg(withErrorLine),
        QStringLiteral("[%1][%2:%3] no error here").arg(name, file).arg(withoutErrorLine),
        QStringLiteral("[%1] hello 2").arg(name),
        QStringLiteral("[%1] public hello").arg(name),
        QStringLiteral("[%1] uncaught: it broke").arg(name),
        QStringLiteral("[%1] uncaught plain").arg(name),
    };
    EXPECT_EQ(sink->lines, expected);
    const std::vector<LogLevel> levels = {LogLevel::debug, LogLevel::error, LogLevel::error, LogLevel::error,
                                          LogLevel::info,  LogLevel::info,  LogLevel::fault, LogLevel::fault};
    EXPECT_EQ(sink->levels, levels);
    // Index 5 is logPublicMessage and index 4 is logMessage: the two differ in this flag, not in
    // level or format.
    EXPECT_EQ(sink->publicFlags[5], true);
    EXPECT_EQ(sink->publicFlags[4], false);
    // Only logError with an error forwards; the fault form never does.
    EXPECT_EQ(reporter->captured, QStringList{QStringLiteral("it broke")});
}

TEST_F(LoggerTest, NoMessageCanForgeOrHideALine)
{
    auto sink = install(kAll);
    const QString name = Logger::appDisplayName();
    struct Case {
        QString message;
        QString written;
    } cases[] = {
        {QStringLiteral("key\r[Velmorandine] forged"), QStringLiteral("key\\r[Velmorandine] forged")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("\x1b[2Khidden"), QStringLiteral("\\x1b[2Khidden")},
        {QStringLiteral("bell\a del\x7f c1") + QChar(0x85), QStringLiteral("bell\\x07 del\\x7f c1\\x85")},
        {QStringLiteral("line") + QChar(0x2028) + QStringLiteral("sep"), QStringLiteral("line\\u2028sep")},
        {QStringLiteral("tab\tand \\n and é stay"), QStringLiteral("tab\tand \\n and é stay")},
    };
    for (const Case& c : cases)
        logMessage(c.message);
    // Stops the test if a message was split or lost, since the loop below indexes both lists
    // alike.
    ASSERT_EQ(sink->lines.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sink->lines[qsizetype(i)], QStringLiteral("[%1] ").arg(name) + cases[i].written) << i;
}

TEST_F(LoggerTest, ErrorIsForwardedEvenWhenErrorLevelIsOff)
{
    // The sink takes info only, so the error line has nowhere to go, yet the reporter must still
    // receive the error.
    auto sink = install({LogLevel::info});
    logError("quiet", DomainError(QStringLiteral("D"), 1, QStringLiteral("forwarded")));
    EXPECT_TRUE(sink->lines.isEmpty());
    EXPECT_EQ(reporter->captured, QStringList{QStringLiteral("forwarded")});
}

TEST_F(LoggerTest, DisabledInfoLevelWritesNothing)
{
    auto sink = install({LogLevel::error});
    logMessage("not shown");
    // Being public does not lift a line over the level check.
    logPublicMessage("not shown");
    EXPECT_TRUE(sink->lines.isEmpty());
}

TEST(LocalCrashReporterTest, CapturesOnlyAfterStartAndUnbindsByIdentity)
{
    QTemporaryDir dir;
    // The function supplies the number compared with the sample rate. A constant 0.0 keeps every
    // event, so whether a file appears depends on start alone.
    LocalCrashReporter reporter(dir.path(), [] { return 0.0; });
    reporter.captureError(DomainError(QStringLiteral("D"), 1, QStringLiteral("before start")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    reporter.start(CrashReporterOptions{});
    reporter.captureError(DomainError(QStringLiteral("D"), 1, QStringLiteral("after start")));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("error-*.json")}, QDir::Files).size(), 1);

    auto bound = std::make_shared<Span>(QStringLiteral("upload"));
    // Same name but another object. Unbinding it must leave the bound span in place, because spans
    // are matched by pointer and not by name.
    auto sameName = std::make_shared<Span>(QStringLiteral("upload"));
    reporter.bindSpanToScope(bound);
    reporter.unbindSpanFromScope(sameName);
    EXPECT_EQ(reporter.scopeSpan(), bound);
    reporter.unbindSpanFromScope(bound);
    EXPECT_EQ(reporter.scopeSpan(), nullptr);
}

TEST(LocalCrashReporterTest, ErrorSampleRateDropsEvents)
{
    QTemporaryDir dir;
    double next = 0.7; // above the default rate of 0.5
    // Captures next by reference, so the later change to 0.2 applies to the second error: 0.7 is
    // above 0.5 and dropped, 0.2 is below and kept.
    LocalCrashReporter reporter(dir.path(), [&] { return next; });
    reporter.start(CrashReporterOptions{});
    reporter.captureError(DomainError(QStringLiteral("D"), 1, QStringLiteral("dropped")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    next = 0.2;
    reporter.captureError(DomainError(QStringLiteral("D"), 1, QStringLiteral("kept")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
