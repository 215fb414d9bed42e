#include "ui/content/HtmlViewPage.h"

#include "ui/content/HtmlViewLog.h"
#include "ui/text/ExternalLinkRule.h"

#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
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
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_ownLoadPending = false; });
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
