/*
 * Compares complete output strings of two body helpers: composeHtmlBody puts a spacer div in front
 * of the body, and linkBareAddresses wraps plain http and https addresses in anchors. Both tests
 * walk a table of inputs, and SCOPED_TRACE names the row that failed.
 */
#include "ui/content/HtmlBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;

TEST(HtmlBodyTest, SpacerComesFromTheWholePixelsOfTopPadding)
{
    struct Case {
        double topPadding;
        const char* expected;
    };
    // The fraction is dropped, not rounded: 10.9 gives 10px. Zero, negative, NaN and infinite
    // padding give no div at all, rather than one of 0px.
    const Case cases[] = {
        {10.9, "<div style=\"height: 10px;\"></div><p>x</p>"},
        {0, "<p>x</p>"},
        {-4, "<p>x</p>"},
        {std::numeric_limits<double>::quiet_NaN(), "<p>x</p>"},
        {std::numeric_limits<double>::infinity(), "<p>x</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topPadding);
        EXPECT_EQ(composeHtmlBody(QStringLiteral("<p>x</p>"), c.topPadding).toStdString(), c.expected);
    }
}

TEST(HtmlBodyTest, BareAddressesAreLinkedOutsideLinksAndCode)
{
    struct Case {
        const char* html;
        const char* expected;
    };
    // A trailing full stop or comma stays in the link, while a closing parenthesis ends it. An
    // entity such as &amp; is copied unchanged, so it is not escaped twice. A lone '<' does not
    // hide the text after it, and a scheme with no host stays plain.
    const Case cases[] = {
        {"<p>see https://a.example/x.</p>", "<p>see <a href=\"https://a.example/x.\">https://a.example/x.</a></p>"},
        {"<p>http://a.example, and (https://b.example)</p>",
         "<p><a href=\"http://a.example,\">http://a.example,</a> and (<a href=\"https://b.example\">"
         "https://b.example</a>)</p>"},
        {"<p><a href=\"https://a.example\">https://a.example</a></p>",
         "<p><a href=\"https://a.example\">https://a.example</a></p>"},
        {"<p><code>https://a.example</code> https://b.example</p>",
         "<p><code>https://a.example</code> <a href=\"https://b.example\">https://b.example</a></p>"},
        {"<pre><code class=\"\">curl https://a.example\n</code></pre>",
         "<pre><code class=\"\">curl https://a.example\n</code></pre>"},
        {"<P>https://a.example?a=1&amp;b=2</P>",
         "<P><a href=\"https://a.example?a=1&amp;b=2\">https://a.example?a=1&amp;b=2</a></P>"},
        {"<p>no tag end < https://a.example", "<p>no tag end < <a href=\"https://a.example\">https://a.example</a>"},
        {"ftp://a.example and https:// alone", "ftp://a.example and https:// alone"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(linkBareAddresses(QString::fromUtf8(c.html)).toStdString(), std::string(c.expected));
    }
}
