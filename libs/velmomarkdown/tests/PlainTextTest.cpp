/*
 * Runs a table of markdown snippets through both plain-text conversions and compares the results
 * with the expected strings. inlineText drops inline syntax but leaves block markers alone, while
 * line also drops the heading, list, checkbox and quote markers in front. Rows where the two
 * results differ show what the line form removes in addition.
 */
#include "velmomarkdown/PlainText.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;

namespace {

struct Case {
    const char16_t* markdown;
    const char16_t* inlineText;
    const char16_t* line;
};

TEST(PlainText, ShowsTheTextWithoutItsMarkdown)
{
    // An embed vanishes together with its file name, whereas an image leaves its alt text. The
    // space after the embed stays in the inline form and is trimmed in the line form. Asterisks
    // inside code, after a backslash or between spaces count as text and must survive.
    const Case cases[] = {
        {u"plain words", u"plain words", u"plain words"},
        {u"the **release schedule** moves", u"the release schedule moves", u"the release schedule moves"},
        {u"*one* _two_ ***three*** __four__", u"one two three four", u"one two three four"},
        {u"see [project board](https://example.com/a_b*c)", u"see project board", u"see project board"},
        {u"[**bold** link](u) and ![a chart](c.png)", u"bold link and a chart", u"bold link and a chart"},
        {u"ask [[Weekly sync|9f2c]] and [[Plan]]", u"ask Weekly sync and Plan", u"ask Weekly sync and Plan"},
        {u"run `make **all**` now", u"run make **all** now", u"run make **all** now"},
        {u"~~old~~ ==new==", u"old new", u"old new"},
        {u"costs \\*2\\* and 2 * 3 * 4", u"costs *2* and 2 * 3 * 4", u"costs *2* and 2 * 3 * 4"},
        {u"![[diagram.png]] after", u" after", u"after"},
        // Unbalanced syntax stays as written.
        {u"a ** b [c", u"a ** b [c", u"a ** b [c"},
        // Block markers go only in the line form.
        {u"## **Decisions**", u"## Decisions", u"Decisions"},
        {u"- [x] send the *deck*", u"- [x] send the deck", u"send the deck"},
        {u"  12. [ ] item", u"  12. [ ] item", u"item"},
        {u"> > quoted [link](u)", u"> > quoted link", u"quoted link"},
        {u"* star", u"* star", u"star"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        const QString markdown = QString::fromUtf16(c.markdown);
        EXPECT_EQ(PlainText::inlineText(markdown).toStdString(), QString::fromUtf16(c.inlineText).toStdString())
            << markdown.toStdString();
        EXPECT_EQ(PlainText::line(markdown).toStdString(), QString::fromUtf16(c.line).toStdString())
            << markdown.toStdString();
    }
}

} // namespace
