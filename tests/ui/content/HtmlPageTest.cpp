/*
 * Covers the strings behind an HTML view: the body, escaped JavaScript literals, cursor bar
 * heights, the whole page and the scripts that update it. The page is checked by searching its
 * text, but literals and update scripts run in a QJSEngine, so what counts there is their effect
 * and not their spelling. Bar heights go from cursorBars into an HtmlUpdate, and the full script
 * writes them as styles in the form pixelText gives. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include "ui/content/HtmlPage.h"
#include "ui/content/HtmlUpdateScript.h"

#include <QJSEngine>
#include <QRandomGenerator>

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
    // Text already inside an anchor, a code element or a pre block must come back byte for byte.
    // In the mixed row only the address after the closing code tag is linked, so linking has to
    // resume once the element ends.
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

TEST(HtmlBodyTest, TemplateLiteralReadsBackExactly)
{
    // Evaluated by a real JavaScript engine: every text comes back as it was.
    QJSEngine engine;
    // These two characters are built by hand and kept out of the table below because they do not
    // survive: NUL and a low surrogate with no high half before it each read back as U+FFFD.
    QString controls = QStringLiteral("nul:");
    controls += QChar(0);
    controls += QStringLiteral(" lone:");
    controls += QChar(0xDC00);
    // The rows aim at what can end or change a template literal: a backtick, the "${" opener,
    // backslashes in front of either, and a final backslash that would otherwise escape the
    // closing backtick. The emoji is a valid surrogate pair, so the replacement of lone surrogates
    // must leave it whole.
    const QString texts[] = {
        QStringLiteral("a `quoted` ${not.a.placeholder} \\n \\` \\${ $ { $"),
        QStringLiteral("line\u2028para\u2029end\r\nnext"),
        QStringLiteral("<script>alert('x')</script> \"double\" 'single'"),
        QStringLiteral("emoji \U0001F600 and \\"),
        QStringLiteral("trailing backslash \\"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QJSValue value = engine.evaluate(javaScriptTemplateLiteral(text));
        // A syntax error makes evaluate return an error object, whose text would otherwise just be
        // compared as if it were the result.
        ASSERT_FALSE(value.isError()) << value.toString().toStdString();
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // template literals normalise CR LF
        EXPECT_EQ(value.toString(), expected);
    }
    const QJSValue value = engine.evaluate(javaScriptTemplateLiteral(controls));
    ASSERT_FALSE(value.isError());
    EXPECT_EQ(value.toString(), QStringLiteral("nul:\uFFFD lone:\uFFFD"));

    const QJSValue label = engine.evaluate(javaScriptStringLiteral(QStringLiteral("it's <b>\\\n\u2028")));
    EXPECT_EQ(label.toString(), QStringLiteral("it's <b>\\\n\u2028"));
    // An HTML parser ends a script element at "</script>" even within a JavaScript string, so the
    // literal may hold no raw '<'. The label above shows that the character still reads back.
    EXPECT_FALSE(javaScriptStringLiteral(QStringLiteral("</script>")).contains(QLatin1Char('<')));
}

TEST(HtmlBodyTest, CursorBarsFollowTheLevel)
{
    QRandomGenerator random(7);
    const CursorBars silent = cursorBars(0, random);
    EXPECT_FALSE(silent.active);
    for (double h : silent.heights)
        EXPECT_DOUBLE_EQ(h, 3.0);
    // The level 0.05 itself still counts as silence; the bars become active somewhere above it, at
    // 0.06 at the latest.
    EXPECT_FALSE(cursorBars(0.05, random).active);
    EXPECT_TRUE(cursorBars(0.06, random).active);
    // Heights are random within a range of their own for each bar, so many draws are checked
    // against the bounds. At full level a bar rises from its resting 3.0 by between three quarters
    // and all of its largest rise. For the middle bar that rise is 11, which gives 3 + 8.25 =
    // 11.25 up to 3 + 11 = 14.
    for (int i = 0; i < 200; ++i) {
        const CursorBars loud = cursorBars(1, random);
        EXPECT_TRUE(loud.active);
        EXPECT_GE(loud.heights[0], 7.5375);
        EXPECT_LE(loud.heights[0], 9.05);
        EXPECT_GE(loud.heights[1], 11.25);
        EXPECT_LE(loud.heights[1], 14.0);
        EXPECT_GE(loud.heights[2], 8.775);
        EXPECT_LE(loud.heights[2], 10.7);
    }
    // Out of range and not a number: clamped, never an empty random range.
    for (double odd : {-0.5, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        const CursorBars bars = cursorBars(odd, random);
        EXPECT_FALSE(bars.active);
        EXPECT_DOUBLE_EQ(bars.heights[1], 3.0);
    }
    // A level of 7 is treated as 1, so the middle bar keeps the full-level bounds.
    const CursorBars above = cursorBars(7, random);
    EXPECT_TRUE(above.active);
    EXPECT_LE(above.heights[1], 14.0);
    EXPECT_GE(above.heights[1], 11.25);
}

TEST(HtmlBodyTest, PixelTextIsShortestWithAFraction)
{
    // A whole number still gets a fraction digit. Other values take the fewest digits that read
    // back as the same double, which for 0.1 + 0.2 is seventeen significant ones.
    EXPECT_EQ(pixelText(3), QStringLiteral("3.0"));
    EXPECT_EQ(pixelText(9.05), QStringLiteral("9.05"));
    EXPECT_EQ(pixelText(10.7), QStringLiteral("10.7"));
    EXPECT_EQ(pixelText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
}

TEST(HtmlPageTest, PageLoadsOnlyBundledFilesAndFollowsItsOptions)
{
    HtmlPageOptions options;
    // The quote would end the CSS string and the tag would end the style element. The quote and
    // the angle brackets are dropped and the slash stays, which leaves Cantarell/style in the
    // checks below.
    options.uiFontFamily = QStringLiteral("Cantarell'</style>");
    const QString plain = buildHtmlPage(options, QStringLiteral("<p>Body</p>"));
    EXPECT_TRUE(plain.contains(QStringLiteral("\"><p>Body</p><script src=\"qrc:/velm/content/page.js\"></script>")));
    EXPECT_TRUE(plain.contains(QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                                              "'none'; script-src qrc:; style-src qrc: 'unsafe-inline'; img-src data: "
                                              "qrc:\">")));
    EXPECT_EQ(plain.count(QStringLiteral("<script>")), 0) << "the policy allows no inline script";
    EXPECT_TRUE(plain.contains(QStringLiteral("qrc:/velm/content/highlightjs/highlight.min.js")));
    // The colon is part of the search because the policy tag's http-equiv attribute contains
    // "http" as well.
    EXPECT_FALSE(plain.contains(QStringLiteral("http:")));
    EXPECT_FALSE(plain.contains(QStringLiteral("https:")));
    EXPECT_FALSE(plain.contains(QStringLiteral("//cdn")));
    // The closing quote limits the match to the id attribute; a style rule that names the same id
    // would not count.
    EXPECT_FALSE(plain.contains(QStringLiteral("vl-fade-wrap\"")));
    EXPECT_FALSE(plain.contains(QStringLiteral("margin-top:0 !important")));
    EXPECT_EQ(plain.count(QStringLiteral("</style>")), 2) << "a font name cannot end the style element";
    EXPECT_TRUE(plain.contains(QStringLiteral("'Cantarell/style', sans-serif")));

    options.topScrollFade = true;
    options.trimOuterBlockMargins = true;
    // The fraction is cut, so 16.7 becomes 16px at the sides, and the infinite vertical padding
    // becomes 0px. Vertical padding shows up only at the bottom: the first value of the padding
    // rule is a plain 0.
    options.bodyPaddingHorizontal = 16.7;
    options.bodyPaddingVertical = std::numeric_limits<double>::infinity();
    options.highlighter = false;
    options.dark = true;
    const QString faded = buildHtmlPage(options, QStringLiteral("<p>Body</p>"));
    EXPECT_TRUE(
        faded.contains(QStringLiteral("<div id=\"vl-fade-wrap\"><div id=\"vl-fade-content\"><p>Body</p></div></div>")));
    EXPECT_TRUE(faded.contains(QStringLiteral("padding:0 16px 0px 16px")));
    EXPECT_TRUE(faded.contains(QStringLiteral("margin-top:0 !important")));
    EXPECT_FALSE(faded.contains(QStringLiteral("highlight.min.js")));
    EXPECT_TRUE(faded.contains(QStringLiteral("id=\"vl-dark-rules\" media=\"all\"")));
}

TEST(HtmlPageTest, UpdateScriptsRunInAPage)
{
    // The scripts against a tiny stand-in document, in a real JavaScript
    // engine: a body with a waveform cursor.
    QJSEngine engine;
    // Class names are kept as keys of "set", which is why the checks use the "in" operator.
    // getElementById finds nothing, so the page looks like one without the fade wrapper and the
    // scripts work on document.body itself. The fixed scrollHeight of 321 is the number to expect
    // as the reported height.
    engine.evaluate(QStringLiteral(R"(
        function ClassList(){this.set={};}
        ClassList.prototype.toggle=function(c,on){if(on)this.set[c]=1;else delete this.set[c];};
        ClassList.prototype.add=function(c){this.set[c]=1;};
        ClassList.prototype.remove=function(c){delete this.set[c];};
        var bars=[{style:{height:''}},{style:{height:''}},{style:{height:''}}];
        var cursorEl={classList:new ClassList()};
        var scrolled=null;
        var window={scrollTo:function(x,y){scrolled=y;}};
        var document={body:{classList:new ClassList(),innerHTML:'',scrollHeight:321},
            getElementById:function(){return null;},
            querySelector:function(){return cursorEl;},
            querySelectorAll:function(){return bars;}};
    )"));
    HtmlUpdate update;
    update.shimmer = true;
    update.autoScrollToBottom = true;
    QRandomGenerator random(3);
    update.bars = cursorBars(1, random);
    const QString body = QStringLiteral("<p>a ` \\ ${x}</p>");
    const QJSValue full = engine.evaluate(fullUpdateScript(update, body));
    ASSERT_FALSE(full.isError()) << full.toString().toStdString();
    // The full script yields an array: a success flag, then the content height.
    EXPECT_TRUE(full.property(0).toBool());
    EXPECT_EQ(full.property(1).toInt(), 321);
    EXPECT_EQ(engine.evaluate(QStringLiteral("document.body.innerHTML")).toString(), body);
    EXPECT_TRUE(engine.evaluate(QStringLiteral("'shimmer' in document.body.classList.set")).toBool());
    EXPECT_TRUE(engine.evaluate(QStringLiteral("'active' in cursorEl.classList.set")).toBool());
    EXPECT_EQ(engine.evaluate(QStringLiteral("bars[1].style.height")).toString(),
              pixelText(update.bars.heights[1]) + QStringLiteral("px"));
    EXPECT_EQ(engine.evaluate(QStringLiteral("scrolled")).toInt(), 321) << "streaming text scrolls to the end";

    // The same engine goes on, so the shimmer and active classes set by the full script are still
    // there and the light script has to remove them, not merely leave them unset.
    update.finalized = true;
    update.shimmer = false;
    update.bars = cursorBars(0.05, random);
    // Null tells "never scrolled" apart from a scroll to position 0.
    engine.evaluate(QStringLiteral("scrolled=null;"));
    const QJSValue light = engine.evaluate(lightUpdateScript(update));
    ASSERT_FALSE(light.isError()) << light.toString().toStdString();
    EXPECT_EQ(light.toInt(), 321);
    EXPECT_TRUE(engine.evaluate(QStringLiteral("scrolled===null")).toBool()) << "the light script never scrolls";
    EXPECT_FALSE(engine.evaluate(QStringLiteral("'shimmer' in document.body.classList.set")).toBool());
    EXPECT_TRUE(engine.evaluate(QStringLiteral("'finalized' in document.body.classList.set")).toBool());
    EXPECT_FALSE(engine.evaluate(QStringLiteral("'active' in cursorEl.classList.set")).toBool());
    // Inactive bars get an empty inline height instead of a pixel value, which hands their size
    // back to the style sheet.
    EXPECT_EQ(engine.evaluate(QStringLiteral("bars[0].style.height")).toString(), QString());

    // Finalised content scrolls to the top.
    const QJSValue finalFull = engine.evaluate(fullUpdateScript(update, body));
    ASSERT_FALSE(finalFull.isError());
    // autoScrollToBottom is still true in this update, so finalized takes precedence over it.
    EXPECT_EQ(engine.evaluate(QStringLiteral("scrolled")).toInt(), 0);
}
