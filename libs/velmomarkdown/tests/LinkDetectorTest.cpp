/*
 * Runs the link detector over short texts and compares the links it finds, by range and by
 * address, with the expected ones. Each link is written as one string, so a failure shows both
 * what was matched and where it leads.
 */
#include "velmomarkdown/LinkDetector.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velmomarkdown;

namespace {

struct LinkCase {
    const char16_t* text;
    // "written -> url" per link, in order; empty: no link.
    std::vector<const char16_t*> links;
};

TEST(LinkDetectorTest, CasesTable)
{
    const LinkCase cases[] = {
        {u"go to https://example.com/a?b=c#d now", {u"https://example.com/a?b=c#d -> https://example.com/a?b=c#d"}},
        {u"http://x.org.", {u"http://x.org -> http://x.org"}},
        {u"ftp://files.example.net/pub", {u"ftp://files.example.net/pub -> ftp://files.example.net/pub"}},
        {u"(see https://en.wikipedia.org/wiki/A_(b))",
         {u"https://en.wikipedia.org/wiki/A_(b) -> https://en.wikipedia.org/wiki/A_(b)"}},
        {u"(https://a.io)", {u"https://a.io -> https://a.io"}},
        {u"www.example.com, then", {u"www.example.com -> http://www.example.com"}},
        {u"visit example.com/path!", {u"example.com/path -> http://example.com/path"}},
        {u"localhost.dev:8080/x", {u"localhost.dev:8080/x -> http://localhost.dev:8080/x"}},
        {u"Sub.Domain.CO.uk", {u"Sub.Domain.CO.uk -> http://Sub.Domain.CO.uk"}},
        {u"mail me at ann@example.com", {}},
        {u"first.last@example.org", {}},
        {u"notes.txt and v1.2 and e.g. this", {}},
        {u"a/b/example.com/c", {}},
        {u"https:// nothing", {}},
        {u"javascript:alert(1)", {}},
        {u"file:///etc/passwd", {}},
        {u"two: a.com b.org", {u"a.com -> http://a.com", u"b.org -> http://b.org"}},
        {u"\"https://q.com\"", {u"https://q.com -> https://q.com"}},
    };
    for (const LinkCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::vector<std::string> got;
        for (const DetectedLink& link : LinkDetector::links(text)) {
            // Cutting the text by the reported range makes a wrong offset visible even when the
            // address is right.
            got.push_back((text.mid(link.range.location, link.range.length) + u" -> "_s + link.url).toStdString());
        }
        std::vector<std::string> want;
        for (const char16_t* w : c.links) {
            want.push_back(QString::fromUtf16(w).toStdString());
        }
        EXPECT_EQ(got, want) << text.toStdString();
    }
}

TEST(LinkDetectorTest, SearchesOnlyInsideTheRangeAndReportsDocumentOffsets)
{
    const QString text = u"a.com b.com c.com"_s;
    // "b.com" starts at 6 and is 5 units long. The result keeps 6 and does not count from the
    // start of the range.
    const auto links = LinkDetector::links(text, {6, 5});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].range, (TextRange{6, 5}));
    // A range that starts behind the 17 units of text gives an empty list.
    EXPECT_TRUE(LinkDetector::links(text, {100, 5}).empty());
}

} // namespace
