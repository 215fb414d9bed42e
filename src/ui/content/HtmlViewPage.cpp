#include "ui/content/HtmlViewPage.h"

#include "ui/content/HtmlViewLog.h"

#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QWebEngineProfile>

namespace velm {

HtmlViewPage::HtmlViewPage(QObject* parent) : QWebEnginePage(sharedProfile(), parent)
{
    setBackgroundColor(Qt::transparent);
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
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool HtmlViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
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
