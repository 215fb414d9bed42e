// The rich text view against the web view: the same message shows the
// same words, the same links, in the same order, in both.
#include "ui/content/HTMLConverter.h"
#include "ui/content/HtmlView.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewModule.h"
#include "ui/content/RichTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;

// Named: the test sources are compiled in unity batches.
namespace rich_text_parity {

constexpr int kWait = 20000; // a loaded machine starts the engine slowly

// Both views are built with the options from here, so a difference the test finds cannot come from
// different padding, margins or fade.
HtmlViewOptions messageOptions()
{
    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 16;
    options.bodyPaddingVertical = 16;
    options.trimOuterBlockMargins = true;
    options.topScrollFade = true;
    return options;
}

// runJavaScript returns at once and hands over its value later, so this turns the event loop until
// the callback has run. On a timeout the failure is recorded and an invalid QVariant is returned:
// the caller goes on with an empty string or list, and the comparison then fails too.
QVariant evaluate(HtmlView& view, const QString& script)
{
    // The pair holds a done flag and the value. It is shared because the callback may still come
    // after a timeout, when this function has already returned; a captured local would be gone by
    // then.
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.page()->runJavaScript(script, [result](const QVariant& value) {
        result->first = true;
        result->second = value;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->first; }, kWait)) << script.toStdString();
    return result->second;
}

// Runs of spaces, tabs and line breaks count as one separator, so the two views may break lines or
// space table cells differently. "a \n\tb" gives "a" and "b", while "ab" against "a b" is still a
// difference.
QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

struct Shown {
    QStringList words;
    QStringList links;
};

// The page must have finished loading before this is called. The copy buttons are hidden for the
// reading because innerText skips elements that are not displayed; setting display back to an
// empty string returns them to their stylesheet.
Shown inWebView(HtmlView& view, const QString& body)
{
    HtmlViewState state;
    state.body = body;
    view.setState(state);
    // Waiting until the view reports this body keeps the script from reading the previous case's
    // content.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.lastBody() == body; }, kWait));
    // The copy buttons are the page's controls, not the message's text.
    const QString text = evaluate(view, QStringLiteral("(function(){var c=document.getElementById('vl-fade-content');"
                                                       "var b=c.querySelectorAll('.copy-button');"
                                                       "b.forEach(function(x){x.style.display='none'});"
                                                       "var t=c.innerText;b.forEach(function(x){x.style.display=''});"
                                                       "return t;})()"))
                             .toString();
    // getAttribute gives the address as written in the markup, whereas the href property would
    // give it resolved against the page's own address.
    const QStringList links =
        evaluate(view, QStringLiteral("Array.from(document.getElementById('vl-fade-content').querySelectorAll('a'))"
                                      ".map(function(a){return a.getAttribute('href')})"))
            .toStringList();
    return {wordsOf(text), links};
}

// There is no wait here: the words and links are read straight after setState, so the view has to
// take the body over within that call.
Shown inRichTextView(RichTextView& view, const QString& body)
{
    HtmlViewState state;
    state.body = body;
    view.setState(state);
    return {wordsOf(view.plainText()), view.links()};
}

// The 2000 words run from word0 to word96 twenty times and then end with word59, so a lost or
// doubled stretch shifts the sequence and shows up in the comparison.
QString longText()
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97);
    return text;
}

} // namespace rich_text_parity

TEST(RichTextViewParityTest, EachKindOfContentShowsTheSameTextAndLinksInBothViews)
{
    setHtmlViewLogWriter(&HtmlViewModule::writeToLogger);
    const struct Case {
        const char* name;
        QString markdown;
    } cases[] = {
        {"headings", QStringLiteral("# Title\n\nText under it\n\n## Second\n\n### Third level\n\nEnd.")},
        {"lists", QStringLiteral("- one\n- two\n  - nested *item*\n\n1. first\n2. second\n\n- [ ] task\n- [x] done")},
        {"code", QStringLiteral("Before\n\n```cpp\nint main() { return 0; } // done\nauto s = \"text\";\n```\n\n"
                                "Inline `code` too")},
        {"diff", QStringLiteral("```diff\n@@ -1 +1 @@\n-old line\n+new line\n context\n```")},
        {"table", QStringLiteral("| name | lines |\n|---|---|\n| config.cpp | 120 |\n| main.cpp | 7 |\n\nAfter")},
        {"links", QStringLiteral("See [the docs](https://example.com/docs) and https://example.org/bare. Mail "
                                 "[me](mailto:a@example.com), or [run](javascript:alert(1)) nothing.")},
        {"images", QStringLiteral("![a diagram](https://example.com/d.png) after the image")},
        {"quotes and emphasis", QStringLiteral("> quoted **bold** and *it* ~~gone~~\n\nplain")},
        {"raw markup", QStringLiteral("Text with <b>inline</b> tags & <i>more</i>, <script>x</script> done")},
        {"long text", rich_text_parity::longText()},
    };
    HtmlView web(rich_text_parity::messageOptions());
    web.resize(560, 400);
    web.show();
    // An assertion, because without a loaded page the cases below would sit out their waits one
    // after another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.isLoaded(); }, rich_text_parity::kWait));
    RichTextView rich(rich_text_parity::messageOptions());
    rich.resize(560, 400);
    rich.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is converted once and given to both views, so only the views are compared, not
        // the converter.
        const QString body = HTMLConverter{true}.convert(c.markdown);
        const rich_text_parity::Shown inWeb = rich_text_parity::inWebView(web, body);
        const rich_text_parity::Shown inRich = rich_text_parity::inRichTextView(rich, body);
        // Two empty views would compare equal, so this keeps a case from passing with nothing
        // shown.
        EXPECT_FALSE(inRich.words.isEmpty());
        EXPECT_EQ(inRich.words, inWeb.words)
            << "rich: " << inRich.words.join(u' ').toStdString() << "\nweb:  " << inWeb.words.join(u' ').toStdString();
        EXPECT_EQ(inRich.links, inWeb.links)
            << "rich: " << inRich.links.join(u' ').toStdString() << "\nweb:  " << inWeb.links.join(u' ').toStdString();
    }
}
