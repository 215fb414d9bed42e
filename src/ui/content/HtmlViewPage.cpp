#include "ui/content/HtmlViewPage.h"

#include "ui/content/HtmlPage.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/WebEngineSwitches.h"
#include "ui/text/ExternalLinkRule.h"

#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace velm {

HtmlViewPage::HtmlViewPage(QObject* parent) : QWebEnginePage(sharedProfile(), parent)
{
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
    static QWebEngineProfile* profile = [] {
        // Read once, when the engine starts with this profile.
        const QString flags = chromiumFlagsWithOneRenderer(WebEngineStartConditions::current());
        qputenv(kChromiumFlagsVariable, flags.toLocal8Bit());
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->setSpellCheckEnabled(false);
        return p;
    }();
    return profile;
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
