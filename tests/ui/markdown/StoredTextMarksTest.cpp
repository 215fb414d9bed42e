#include "ui/markdown/StoredTextMarks.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include <gtest/gtest.h>

using namespace velm;

// A link's opening or an empty break anywhere among the sixteen units a long
// note is looked at in is found; a lone bracket opens no link.
TEST(StoredTextMarks, FindsLinksAndEmptyBreaksAtEveryOffset)
{
    for (int at = 0; at < 40; ++at) {
        const QString head(at, u'x');
        const QString tail(20, u'y');
        const QString link = head + QStringLiteral("[[") + tail;
        EXPECT_TRUE(StoredTextMarks::of(link).link) << at;
        EXPECT_FALSE(StoredTextMarks::of(link).emptyBreak) << at;
        const QString lone = head + QStringLiteral("[x[") + tail;
        EXPECT_FALSE(StoredTextMarks::of(lone).link) << at;
        const QString empty = head + SoftParagraphBreaks::kEmptyBreak + tail;
        EXPECT_TRUE(StoredTextMarks::of(empty).emptyBreak) << at;
        EXPECT_FALSE(StoredTextMarks::of(empty).link) << at;
    }
    const StoredTextMarks both =
        StoredTextMarks::of(QString(33, u'a') + SoftParagraphBreaks::kEmptyBreak + QStringLiteral("b [[c]]"));
    EXPECT_TRUE(both.link);
    EXPECT_TRUE(both.emptyBreak);
    EXPECT_FALSE(StoredTextMarks::of(QStringLiteral("ends with [")).link);
    EXPECT_FALSE(StoredTextMarks::of(QString()).link);
}
