#include "ui/content/HtmlViewPage.h"

#include "ui/content/HtmlPage.h"
#include "ui/content/HtmlUpdateScript.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/WebEngineSwitches.h"
#include "ui/text/ExternalLinkRule.h"

#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <utility>

namespace velm {

namespace {

QWebEngineProfile* g_profile = nullptr;
int g_livePages = 0;

/// Content of every kind the converter makes: a heading, inline styles, a
/// nested list, a table, a quote, and code blocks with a named language,
/// none (detected among every language) and a diff.
const char* const kWarmUpSample =
    "<h2>Step</h2><p>A <code>call()</code> with <b>bold</b>, <i>italic</i>, <strike>struck</strike> and a "
    "<a href=\"#\">link</a>.</p><ul><li>first</li><li>second<ul><li>nested</li></ul></li></ul><br><ol><li>one</li>"
    "</ol><br><div class=\"table-wrap\"><table><tbody><tr><td><b>file</b></td><td><b>lines</b></td></tr><tr>"
    "<td>a.cpp</td><td>12</td></tr></tbody></table></div><blockquote>quoted</blockquote><pre><code "
    "class=\"language-cpp\">int parse(const std::string&amp; text) {\n    return text.empty() ? 0 : 1;\n}</code>"
    "</pre><pre><code class=\"\">def parse(text):\n    return 0 if not text else 1\n</code></pre><pre><code "
    "class=\"language-diff\">@@ -1,2 +1,2 @@\n-int a = 1;\n+int a = 2;\n context</code></pre>";

} // namespace

HtmlViewPage::HtmlViewPage(QObject* parent) : QWebEnginePage(sharedProfile(), parent)
{
    ++g_livePages;
    setBackgroundColor(Qt::transparent);
    // The pages show agents' and models' text: nothing in it may read local
    // files, reach a host or open anything.
    QWebEngineSettings* page = settings();
    page->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    page->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    page->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    page->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    page->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    page->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    page->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    page->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    page->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_ownLoadPending && ok)
            m_loaded = true;
        m_ownLoadPending = false;
    });

    // Set before the load: the page's script connects to the channel as it
    // starts.
    auto* channel = new QWebChannel(this);
    m_bridge = new HtmlViewBridge(channel);
    channel->registerObject(QStringLiteral("bridge"), m_bridge);
    setWebChannel(channel);
}

HtmlViewPage::~HtmlViewPage()
{
    // The engine answers scripts still running with an empty value while
    // it deletes the page, after this part of it is gone.
    *m_alive = false;
    --g_livePages;
}

void HtmlViewPage::warmUp(bool topScrollFade)
{
    HtmlUpdate update;
    update.topScrollFade = topScrollFade;
    runJavaScript(fullUpdateScript(update, QString::fromUtf8(kWarmUpSample)));
    // The view that takes the page starts from an empty content, as after
    // its own load.
    runJavaScript(fullUpdateScript(update, QString()), [this, alive = m_alive](const QVariant&) {
        if (*alive)
            m_warm = true;
    });
}

void HtmlViewPage::loadViewPage(const HtmlViewOptions& options, bool dark)
{
    m_dark = dark;
    HtmlPageOptions page;
    page.trimOuterBlockMargins = options.trimOuterBlockMargins;
    page.topScrollFade = options.topScrollFade;
    page.bodyPaddingHorizontal = options.bodyPaddingHorizontal;
    page.bodyPaddingVertical = options.bodyPaddingVertical;
    page.highlighter = options.highlighter;
    page.dark = dark;
    page.uiFontFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    page.monospaceFontFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // The page is loaded once, without a body: the first update places it,
    // like every later body (setHtml() also takes at most 2 MB). The base
    // URL lets the page load the bundled files.
    loadPage(buildHtmlPage(page, QString()), QUrl(QStringLiteral("qrc:/velm/content/")));
}

void HtmlViewPage::loadPage(const QString& html, const QUrl& baseUrl)
{
    m_ownLoadPending = true;
    setHtml(html, baseUrl);
}

QWebEngineProfile* HtmlViewPage::sharedProfile()
{
    // Off the record: the pages keep nothing on disk. Owned by the
    // application, so that it outlives every page.
    if (g_profile)
        return g_profile;
    static bool flagsSet = false;
    if (!std::exchange(flagsSet, true)) {
        // Read once, when the engine starts with the first profile.
        const QString flags = chromiumFlagsForHtmlViews(WebEngineStartConditions::current());
        qputenv(kChromiumFlagsVariable, flags.toLocal8Bit());
        // The views show text: the engine composites it in software rather
        // than through OpenGL, which saves more memory than it costs time.
        // Read when the engine starts and when the first view's window is
        // made, both still ahead.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }
    g_profile = new QWebEngineProfile(QCoreApplication::instance());
    g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    g_profile->setSpellCheckEnabled(false);
    QObject::connect(g_profile, &QObject::destroyed, [] { g_profile = nullptr; });
    return g_profile;
}

bool HtmlViewPage::hasSharedProfile()
{
    return g_profile;
}

bool HtmlViewPage::releaseSharedProfile()
{
    if (g_livePages > 0)
        return false;
    delete g_profile;
    g_profile = nullptr;
    return true;
}

int HtmlViewPage::livePages()
{
    return g_livePages;
}

bool HtmlViewPage::opensExternally(const QUrl& url)
{
    return velm::opensExternally(url);
}

bool HtmlViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked) {
        if (isMainFrame && m_ownLoadPending)
            return true;
        writeHtmlViewLog(false, QStringLiteral("HTML view: navigation refused, scheme ") +
                                    (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme()));
        emit navigationRefused(url);
        return false;
    }
    // Messages are outside input: a file: link could start a desktop entry,
    // and the application's own links must not be triggered from a page.
    if (opensExternally(url))
        QDesktopServices::openUrl(url);
    else
        writeHtmlViewLog(false, QStringLiteral("HTML view: link not opened, scheme ") +
                                    (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme()));
    return false;
}

QWebEnginePage* HtmlViewPage::createWindow(WebWindowType)
{
    return nullptr;
}

void HtmlViewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                            const QString& source)
{
    if (level != ErrorMessageLevel)
        return;
    writeHtmlViewLog(true, QStringLiteral("JavaScript execution error: %1 (%2:%3)").arg(message, source).arg(line));
}

void HtmlViewBridge::postMessage(const QJsonValue& name, const QJsonValue& body)
{
    if (name.toString() != QLatin1String("copyCode") || !body.isString())
        return;
    const QString code = body.toString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code);
    emit codeCopied(code);
}

} // namespace velm
