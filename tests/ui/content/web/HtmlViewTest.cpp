// The HTML view in a real web engine, under Xvfb.
#include "ui/content/HtmlView.h"
#include "ui/content/HTMLConverter.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewModule.h"
#include "ui/content/HtmlViewPage.h"

#include "support/LogCapture.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;

namespace {

// Checks how an HTML view places content, scrolls, opens links, refuses outside loads and copies
// text, using a live engine page. A test builds a loaded view with makeView, hands it states
// through apply, then reads the resulting DOM back with evaluate. The page answers asynchronously,
// so these helpers run the event loop until a reply or signal arrives. apply must finish before
// the DOM is read, or evaluate may see the previous content. The clipboard and the desktop's URL
// handlers are shared by the whole process, so tests put known text on the clipboard first and
// unregister their handlers at the end.
constexpr int kWait = 20000; // a loaded machine starts the engine slowly

/// Receives the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot: QDesktopServices calls the handler by the name "open" through the
    // meta-object, which is also why the class needs Q_OBJECT and the moc include at the end.
    void open(const QUrl& url) { urls << url; }
};

QVariant evaluate(HtmlView& view, const QString& script)
{
    // Held by shared pointer because the callback may run after the wait has timed out and this
    // function has returned; the captured copy keeps the pair alive.
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.page()->runJavaScript(script, [result](const QVariant& value) {
        result->first = true;
        result->second = value;
    });
    // Waiting here processes events, which lets the callback run. On a timeout the test is marked
    // failed but goes on with an invalid QVariant, which reads as 0, false or an empty string.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->first; }, kWait)) << script.toStdString();
    return result->second;
}

/// A loopback web server that records every request line and answers 200.
class RecordingHttpServer : public QObject {
public:
    RecordingHttpServer()
    {
        // No port is given, so the system picks a free one; url() asks the server for it
        // afterwards.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    // Keeps the text before the first carriage return, for example "GET /image.png
                    // HTTP/1.1".
                    requests << QString::fromLatin1(head.left(head.indexOf('\r')));
                    // The zero length and the close header make this a complete answer, so a
                    // client that did get through would not hang.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the pending answer is written; the disconnected signal
                    // then deletes the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    // Tests read this as proof of absence: it must stay empty when the page's policy holds.
    QStringList requests;

private:
    QTcpServer m_server;
};

class HtmlViewTest : public ::testing::Test {
protected:
    // The view logs through the writer the loader gives the module.
    HtmlViewTest() { setHtmlViewLogWriter(&HtmlViewModule::writeToLogger); }

    // Returns once the page has loaded, so that scripts can run on it at once. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value; after a timeout the
    // caller still gets the view.
    std::unique_ptr<HtmlView> makeView(HtmlViewOptions options = {}, QSize size = {420, 240})
    {
        auto view = std::make_unique<HtmlView>(options);
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, kWait));
        return view;
    }

    /// Sets a state and waits for its script (full or light) to come back.
    void apply(HtmlView& view, const HtmlViewState& state)
    {
        // Decided before setState, while lastBody still names the body placed earlier. A different
        // body means a full replacement, an equal one only the light script.
        const bool full = state.body != view.lastBody();
        // Both spies exist before setState, so a signal sent during the call is recorded too; the
        // size checks below count such a signal.
        QSignalSpy applied(&view, &HtmlView::updateApplied);
        QSignalSpy heights(&view, &HtmlView::contentHeightChanged);
        view.setState(state);
        if (full) {
            ASSERT_TRUE(applied.wait(kWait) || applied.size() > 0);
            // The signal alone does not say which body was placed, so the wait also requires
            // lastBody to equal this one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.lastBody() == state.body; }, kWait));
        } else {
            // lastBody already equals the body here and cannot show progress, so the height signal
            // marks the light script's return.
            ASSERT_TRUE(heights.wait(kWait) || heights.size() > 0);
        }
    }

    // The test framework builds a new fixture for each test, so counts of logged messages start
    // afresh each time.
    test::LogCapture logs;
};

} // namespace

// Sends one body twice with different flags and levels, and uses the update counters to tell
// placing the content from adjusting it.
TEST_F(HtmlViewTest, FirstUpdateReplacesTheContentAndARepeatOnlyAppliesTheState)
{
    auto view = makeView();
    HtmlViewState state;
    state.body = HTMLConverter{true}.convert(QStringLiteral("Hello **world**")) +
                 QStringLiteral("<span class=\"waveform-cursor\"><span class=\"bar\"></span><span class=\"bar\">"
                                "</span><span class=\"bar\"></span></span>");
    state.audioLevel = 1;
    apply(*view, state);
    EXPECT_EQ(view->fullUpdates(), 1);
    EXPECT_GT(view->contentHeight(), 10);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('b').textContent")).toString(),
              QStringLiteral("world"));
    EXPECT_TRUE(evaluate(*view, QStringLiteral("document.querySelector('.waveform-cursor').classList.contains("
                                               "'active')"))
                    .toBool());
    // Reads the second of three bars; parseFloat drops the unit, so a height of "12px" would give
    // 12.
    const double bar1 =
        evaluate(*view, QStringLiteral("parseFloat(document.querySelectorAll('.bar')[1].style.height)")).toDouble();
    EXPECT_GE(bar1, 11.25);
    EXPECT_LE(bar1, 14);

    // Same body: the light script applies the shimmer, finalised and cursor state.
    state.shimmer = true;
    state.finalized = true;
    state.audioLevel = 0.05;
    // Light updates may have run already, so only an increase over this count is checked.
    const int lightBefore = view->lightUpdates();
    apply(*view, state);
    EXPECT_EQ(view->fullUpdates(), 1) << "the same body is not placed again";
    EXPECT_GT(view->lightUpdates(), lightBefore);
    EXPECT_TRUE(evaluate(*view, QStringLiteral("document.body.classList.contains('shimmer') && "
                                               "document.body.classList.contains('finalized')"))
                    .toBool());
    // The first state gave this bar an inline height between 11.25 and 14. An empty string now
    // shows that the light script removed it, not merely that it was never set.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelectorAll('.bar')[1].style.height")).toString(),
              QString());
    state.shimmer = false;
    apply(*view, state);
    EXPECT_FALSE(evaluate(*view, QStringLiteral("document.body.classList.contains('shimmer')")).toBool());
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0);
}

TEST_F(HtmlViewTest, AnyTextIsPlacedLiterallyWithoutAScriptError)
{
    auto view = makeView();
    // Backtick, backslash and ${x} have a meaning inside a JavaScript template literal, and U+2028
    // and U+2029 are line separators. Unescaped, they could end or change a script that carries
    // the body.
    QString text = QStringLiteral("tick ` slash \\ dollar ${x} ls\u2028ps\u2029 nul:");
    text += QChar(0);
    text += QStringLiteral(" lone:");
    // A high surrogate without its partner is not valid Unicode; like the NUL above, it is
    // expected to show as U+FFFD.
    text += QChar(0xD800);
    text += QStringLiteral(" end");
    HtmlViewState state;
    state.body = HTMLConverter{true}.convert(text);
    // Not a number on purpose: the update must still run without a script error.
    state.audioLevel = std::numeric_limits<double>::quiet_NaN();
    apply(*view, state);
    const QString shown = evaluate(*view, QStringLiteral("document.querySelector('p').textContent")).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("tick ` slash \\ dollar ${x} ls\u2028ps\u2029 nul:\uFFFD lone:\uFFFD")))
        << shown.toStdString();
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0) << logs.lines().join("\n").toStdString();
}

TEST_F(HtmlViewTest, ReplacementScrollsToTheEndWhileStreamingAndToTheTopWhenFinal)
{
    // A view 120 pixels high cannot hold the 60 paragraphs, so there is something to scroll.
    auto view = makeView({}, {300, 120});
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("Line %1\n\n").arg(i);
    HtmlViewState state;
    state.autoScrollToBottom = true;
    state.body = HTMLConverter{true}.convert(longText);
    apply(*view, state);
    EXPECT_GT(evaluate(*view, QStringLiteral("window.scrollY")).toDouble(), 100);

    // The light script never scrolls.
    evaluate(*view, QStringLiteral("window.scrollTo(0, 40)"));
    // Only the level changes, so apply takes the light path and the position of 40 set by hand
    // must survive.
    state.audioLevel = 0.5;
    apply(*view, state);
    EXPECT_NEAR(evaluate(*view, QStringLiteral("window.scrollY")).toDouble(), 40, 1);

    state.finalized = true;
    // The body has to change along with the flag; with the same body only the light script would
    // run, and the scroll position would stay at 40. autoScrollToBottom is still true, so
    // finalized is what sends the view to the top.
    state.body += QStringLiteral("<p>Final</p>");
    apply(*view, state);
    EXPECT_EQ(evaluate(*view, QStringLiteral("window.scrollY")).toDouble(), 0);
}

TEST_F(HtmlViewTest, LinkClicksNeverNavigateAndOnlyWebAndMailLinksOpen)
{
    // Registered for the schemes that must not open as well, so that a wrong open is recorded here
    // instead of reaching the desktop.
    UrlRecorder recorder;
    for (const char* scheme : {"https", "http", "mailto", "file", "velmorandine"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    auto view = makeView({}, {420, 300});
    HtmlViewState state;
    state.body = QStringLiteral("<p><a id=\"web\" href=\"https://example.com/a?b=1\">web</a></p>"
                                "<p><a id=\"file\" href=\"file:///etc/hostname\">file</a></p>"
                                "<p><a id=\"own\" href=\"velmorandine://record/start\">own</a></p>"
                                "<p id=\"bare\">see https://example.org/doc.</p>");
    apply(*view, state);
    // The text had no anchor of its own: the page made the link, and the closing full stop is part
    // of its address.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('#bare a').href")).toString(),
              QStringLiteral("https://example.org/doc."));
    const QString before = evaluate(*view, QStringLiteral("location.href")).toString();

    // Clicks the middle of an element with a real mouse event. The page gives the box in viewport
    // coordinates, which serve as widget coordinates: a box at x 20 and 30 wide is clicked at 35.
    auto click = [&](const char* id) {
        const QVariantList box = evaluate(*view, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                                ".getBoundingClientRect();return [r.x+r.width/2,"
                                                                "r.y+r.height/2];})()")
                                                     .arg(QLatin1String(id)))
                                     .toList();
        ASSERT_EQ(box.size(), 2);
        // The engine view passes input to an inner widget, its focus proxy, so the click must go
        // there.
        QWidget* target = view->webView()->focusProxy();
        ASSERT_TRUE(target);
        const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    };
    click("web");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.urls.isEmpty(); }, kWait));
    EXPECT_EQ(recorder.urls.value(0), QUrl(QStringLiteral("https://example.com/a?b=1")));
    click("file");
    click("own");
    // A link that is not opened sends no signal to wait for, so a fixed pause gives a wrong open
    // time to show up.
    QTest::qWait(500);
    EXPECT_EQ(recorder.urls.size(), 1) << "file: and the application's own links open nothing";
    EXPECT_GE(logs->count(QStringLiteral("link not opened")), 2);
    EXPECT_EQ(evaluate(*view, QStringLiteral("location.href")).toString(), before);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('web') !== null")).toBool(), true);
    for (const char* scheme : {"https", "http", "mailto", "file", "velmorandine"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(HtmlViewTest, APageLoadsNothingFromHostsOrFilesAndNeverNavigatesAway)
{
    RecordingHttpServer server;
    auto view = makeView({}, {420, 300});
    auto* page = qobject_cast<HtmlViewPage*>(view->page());
    ASSERT_NE(page, nullptr);
    // Every blocked load is reported to the page: the test waits for those reports.
    evaluate(*view, QStringLiteral("window.vlBlocked=[];document.addEventListener('securitypolicyviolation',"
                                   "function(e){window.vlBlocked.push(e.violatedDirective);});0"));
    HtmlViewState state;
    state.body = QStringLiteral("<p>text</p><img src=\"%1\"><img src=\"file:///etc/hostname\">"
                                "<link rel=\"stylesheet\" href=\"%2\"><iframe src=\"%3\"></iframe>"
                                "<p style=\"background:url(%4)\">styled</p>")
                     .arg(server.url("image.png"), server.url("style.css"), server.url("frame"),
                          server.url("background.png"));
    apply(*view, state);
    evaluate(*view, QStringLiteral("var s=document.createElement('script');s.src='%1';document.body.appendChild(s);"
                                   "fetch('%2').catch(function(){});0")
                        .arg(server.url("script.js"), server.url("fetch")));
    // Five loads come from the body (two images, the stylesheet, the frame and the background) and
    // two from the script added afterwards (the script element and the fetch).
    constexpr int kBlockedLoads = 7;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(*view, QStringLiteral("window.vlBlocked.length")).toInt() >= kBlockedLoads; }, kWait))
        << evaluate(*view, QStringLiteral("window.vlBlocked.join(' ')")).toString().toStdString();
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('img').naturalWidth")).toInt(), 0);

    // Content that sends the page elsewhere (a refresh, a form) is refused,
    // opens nothing on the desktop, and the page stays.
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "open");
    const QString before = evaluate(*view, QStringLiteral("location.href")).toString();
    // Set up before the state is applied, because the refresh has a delay of 0 and may be refused
    // before the form is submitted.
    QSignalSpy refused(page, &HtmlViewPage::navigationRefused);
    state.body = QStringLiteral("<form id=\"f\" action=\"%1\"><input name=\"q\" value=\"x\"></form>"
                                "<meta http-equiv=\"refresh\" content=\"0;url=%2\">")
                     .arg(server.url("form"), server.url("refresh"));
    apply(*view, state);
    evaluate(*view, QStringLiteral("document.getElementById('f').submit();0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 2; }, kWait)) << refused.size();
    QStringList refusedPaths;
    // Only the paths are compared, since submitting the form adds "?q=x" to its address. They are
    // sorted because the two refusals may come in either order.
    for (const QList<QVariant>& signal : refused)
        refusedPaths << signal.first().toUrl().path();
    refusedPaths.sort();
    EXPECT_EQ(refusedPaths, (QStringList{"/form", "/refresh"}));
    EXPECT_EQ(evaluate(*view, QStringLiteral("location.href")).toString(), before);
    EXPECT_TRUE(desktop.urls.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_GE(logs->count(QStringLiteral("navigation refused")), 1);
    // The server has listened since the start of the test, so this covers the blocked loads as
    // well as the refused navigations.
    EXPECT_TRUE(server.requests.isEmpty()) << server.requests.join(u'\n').toStdString();

    // The page still works under its policy: updates and the copy labels.
    state.body = QStringLiteral("<pre><code>make</code></pre>");
    apply(*view, state);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.copy-button').textContent")).toString(),
              QStringLiteral("Copy"));
}

TEST_F(HtmlViewTest, CopyButtonPutsExactlyTheCodeOnTheClipboard)
{
    auto view = makeView();
    HtmlViewState state;
    state.body = HTMLConverter{true}.convert(QStringLiteral("```cpp\nint main() { return a < b; }\n```"));
    apply(*view, state);
    // The button needs the bridge object to reach the application, and a loaded page does not mean
    // it is there yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(*view, QStringLiteral("!!window.vlBridge")).toBool(); }, kWait));
    // A known text, so that code left over from an earlier copy cannot pass for this one.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.copy-button').textContent")).toString(),
              QStringLiteral("Copy"));
    evaluate(*view, QStringLiteral("document.querySelector('.copy-button').click()"));
    // The text must have a plain "<" and the final newline. The block carries the highlighter's
    // class, checked below, yet none of its markup may be copied.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->text() == QStringLiteral("int main() { return a < b; }\n"); }, kWait))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.copy-button').textContent")).toString(),
              QStringLiteral("Copied"));
    EXPECT_TRUE(
        evaluate(*view, QStringLiteral("document.querySelector('pre code').classList.contains('hljs')")).toBool());

    // Other names and bodies that are not strings are ignored.
    evaluate(*view, QStringLiteral("vlBridge.postMessage('other', 'x'); vlBridge.postMessage('copyCode', 42);"
                                   "vlBridge.postMessage('copyCode', {a: 1});"));
    // Ignored messages give no sign, so the clipboard is checked after a pause.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("int main() { return a < b; }\n"));
}

TEST_F(HtmlViewTest, CtrlCCopiesFromAViewWhoseWindowIsNotActive)
{
    auto view = makeView();
    HtmlViewState state;
    state.body = QStringLiteral("<p id=\"t\">Selected words</p>");
    apply(*view, state);
    evaluate(*view, QStringLiteral("window.getSelection().selectAllChildren(document.getElementById('t'))"));

    QWidget other;
    auto* layout = new QVBoxLayout(&other);
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    other.show();
    other.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // The test means something only if the view's window is inactive; otherwise the view could
    // receive the key itself.
    ASSERT_FALSE(view->window()->isActiveWindow());

    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    // The key goes to the line edit in the other window, which has nothing selected, so a changed
    // clipboard could come only from the view.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(400);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel")) << "Ctrl+Shift+C is left alone";
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QApplication::clipboard()->text() == QStringLiteral("Selected words"); }, kWait))
        << QApplication::clipboard()->text().toStdString();

    // Ctrl+A selects the whole content of the visible view.
    state.body = QStringLiteral("<p>First</p><p>Second</p>");
    apply(*view, state);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Finding the last paragraph shows that the selection reaches the end. It is polled
            // because the key press and the page's selection are not in step.
            return evaluate(*view, QStringLiteral("window.getSelection().toString()")).toString().contains("Second");
        },
        kWait));
}

TEST_F(HtmlViewTest, WithoutTheHighlighterThePageStillUpdates)
{
    HtmlViewOptions options;
    options.highlighter = false;
    options.topScrollFade = true;
    options.bodyPaddingHorizontal = 16;
    options.bodyPaddingVertical = 16;
    auto view = makeView(options);
    HtmlViewState state;
    state.body = HTMLConverter{true}.convert(QStringLiteral("Text\n\n```diff\n-old line\n+new line\n```"));
    // The fraction is dropped, not rounded: 10.9 becomes "10px" below, not "11px".
    state.topPadding = 10.9;
    apply(*view, state);
    EXPECT_FALSE(evaluate(*view, QStringLiteral("typeof hljs !== 'undefined'")).toBool());
    // The copy button must not depend on the highlighter, which is absent here.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelectorAll('.copy-button').length")).toInt(), 1);
    EXPECT_EQ(
        evaluate(*view, QStringLiteral("document.querySelector('#vl-fade-content > div').style.height")).toString(),
        QStringLiteral("10px"));
    EXPECT_GT(view->contentHeight(), 20);
    state.shimmer = true;
    apply(*view, state);
    EXPECT_TRUE(evaluate(*view, QStringLiteral("document.body.classList.contains('shimmer')")).toBool());
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0);
}

TEST_F(HtmlViewTest, DiffBlocksMarkOnlyTheChangedMiddle)
{
    auto view = makeView();
    HtmlViewState state;
    // The two changed lines share the start "let total = 1" and the end ";", which leaves "0" as
    // removed and "2" as added.
    state.body = HTMLConverter{true}.convert(
        QStringLiteral("```diff\n@@ -1,2 +1,2 @@ <tag>\n-let total = 10;\n+let total = 12;\n context\n```"));
    apply(*view, state);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.diff-char-del').textContent")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.diff-char-add').textContent")).toString(),
              QStringLiteral("2"));
    // The hunk line keeps "<tag>" as visible text, so it was not parsed as an element on its way
    // through the diff markup.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelector('.diff-line-hunk').textContent")).toString(),
              QStringLiteral("@@ -1,2 +1,2 @@ <tag>"));
}

#include "HtmlViewTest.moc"
