#pragma once

#include <QJsonValue>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace velm {

/// The web page of the HTML view, locked down for outside text: it leaves
/// the one page it was given for nothing (link clicks go to the desktop's
/// opener for http, https and mailto, every other scheme and every other
/// navigation is logged and refused), local content reaches neither files
/// nor remote hosts, new windows are refused, and script errors reach the
/// application log. The page's own policy (buildHtmlPage) limits its scripts
/// and images to the bundled files. Main thread only.
class HtmlViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HtmlViewPage(QObject* parent = nullptr);

    /// The one off-the-record profile of every HTML view; made with the first.
    static QWebEngineProfile* sharedProfile();
    /// True for the link schemes that are handed to the desktop.
    static bool opensExternally(const QUrl& url);

    /// Loads `html` as the page: the one navigation the page accepts, until
    /// that load has finished.
    void loadPage(const QString& html, const QUrl& baseUrl);

signals:
    /// A navigation away from the page was refused (no link click).
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    bool m_ownLoadPending = false;
};

/// The page's message bridge (the web channel's "bridge" object): a
/// "copyCode" message with a string body puts the string on the clipboard;
/// any other message is ignored.
class HtmlViewBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void postMessage(const QJsonValue& name, const QJsonValue& body);

signals:
    void codeCopied(const QString& code);
};

} // namespace velm
