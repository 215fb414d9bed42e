/*
 * Turns JSON values into indented text, writes them to disk and converts dates to seconds,
 * comparing each result with a literal. The encoder's bytes are also parsed back, while the
 * writing tests read the file again and list its folder. A successful write must leave just the
 * target file with its earlier mode; a failed one must throw an Error and leave the old content in
 * place.
 */
#include "util/FileUtilities.h"
#include "util/PrettyJson.h"

#include "support/TempDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace velm;
using velm::test::TempDir;

namespace {

TEST(PrettyJson, GoldenFormWithSortedKeysAndEscapedSlashes)
{
    // The numbers are edge cases: 9007199254740993 is 2^53 + 1, which a double cannot hold, so it
    // survives only when kept as an integer, while 3.0 must come out as 3.
    const QJsonObject object{
        {QStringLiteral("zeta"), QJsonArray{1, 2.5, QStringLiteral("a/b"), QJsonValue::Null}},
        {QStringLiteral("Alpha"), QJsonObject{{QStringLiteral("nested"), true}}},
        {QStringLiteral("émoji"), QStringLiteral("x\"y\\z\n\t\u0001é")},
        {QStringLiteral("empty"), QJsonObject{}},
        {QStringLiteral("list"), QJsonArray{}},
        {QStringLiteral("big"), qint64(9007199254740993)},
        {QStringLiteral("whole"), 3.0},
        {QStringLiteral("negative"), -0.125},
    };
    // Keys sort by character code, not by alphabet: upper-case Alpha comes first, and émoji (é is
    // U+00E9) follows zeta (z is U+007A). Empty containers stay on one line, and no newline ends
    // the text.
    const QByteArray expected = "{\n"
                                "  \"Alpha\" : {\n"
                                "    \"nested\" : true\n"
                                "  },\n"
                                "  \"big\" : 9007199254740993,\n"
                                "  \"empty\" : {},\n"
                                "  \"list\" : [],\n"
                                "  \"negative\" : -0.125,\n"
                                "  \"whole\" : 3,\n"
                                "  \"zeta\" : [\n"
                                "    1,\n"
                                "    2.5,\n"
                                "    \"a\\/b\",\n"
                                "    null\n"
                                "  ],\n"
                                "  \"émoji\" : \"x\\\"y\\\\z\\n\\t\\u0001é\"\n"
                                "}";
    const QByteArray actual = prettyJSONData(object);
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
    // What is written reads back as the same value.
    EXPECT_EQ(QJsonDocument::fromJson(actual).object(), object);
}

TEST(PrettyJson, ReferenceDateSeconds)
{
    // Seconds count from 2001-01-01 00:00 UTC: one full day is 86400, and 1.5 for the time of day
    // makes 86401.5.
    const QDateTime date(QDate(2001, 1, 2), QTime(0, 0, 1, 500), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(date), 86401.5);
    EXPECT_EQ(dateFromReferenceSeconds(86401.5), date);
    // Earlier dates are negative: 978307200 seconds before the start is the Unix epoch.
    EXPECT_EQ(dateFromReferenceSeconds(-978307200.0), QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
}

TEST(PrettyJson, WritesAtomicallyAndLeavesNoTemporaryFiles)
{
    TempDir temp;
    const QString path = temp.filePath(QStringLiteral("settings.json"));
    writePrettyJSON(QJsonObject{{QStringLiteral("a"), 1}}, path);
    EXPECT_EQ(temp.read(QStringLiteral("settings.json")), "{\n  \"a\" : 1\n}");

    ::chmod(QFile::encodeName(path).constData(), 0600);
    // This write goes over a file narrowed to 0600. A new file put in its place would get its mode
    // from the umask unless the old mode is carried over.
    writePrettyJSON(QJsonDocument(QJsonArray{true}), path);
    EXPECT_EQ(temp.read(QStringLiteral("settings.json")), "[\n  true\n]");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "an existing file keeps its permissions";

    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(temp.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("settings.json")});
}

TEST(PrettyJson, FailuresReachTheCallerAndKeepThePreviousFile)
{
    TempDir temp;
    const QString path = temp.write(QStringLiteral("modes/a.json"), "previous");
    temp.dir().mkpath(QStringLiteral("folder.json"));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QJsonValue value;
        QString path;
        int code;
    };
    // The first case aims at the existing file: NaN has no JSON form, so the value must be
    // rejected before that file is touched.
    const Case cases[] = {
        {"not encodable", QJsonObject{{QStringLiteral("x"), nan}}, path, FileErrorCode::coderInvalidValue},
        {"missing folder", QJsonObject{}, temp.filePath(QStringLiteral("missing/a.json")), FileErrorCode::noSuchFile},
        {"target is a folder", QJsonObject{}, temp.filePath(QStringLiteral("folder.json")), FileErrorCode::writeUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writePrettyJSON(c.value, c.path);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), kCocoaErrorDomain);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(error.localizedDescription().isEmpty());
        }
    }
    EXPECT_EQ(temp.read(QStringLiteral("modes/a.json")), "previous");
    EXPECT_EQ(temp.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("folder.json"), QStringLiteral("modes")}));
    EXPECT_EQ(QDir(temp.filePath(QStringLiteral("modes"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.json")});
}

} // namespace
