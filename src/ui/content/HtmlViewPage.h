#pragma once

#include <QJsonValue>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace velm {

/// The web page of the HTML view: link clicks never navigate it (http,
/// https and mailto links go to the desktop's opener, every other scheme is
/// logged and dropped), new windows are refused, and script errors reach
/// the application log. Main thread only.
class HtmlViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HtmlViewPage(QObject* parent = nullptr);

    /// The one off-the-record profile of every HTML view; made with the first.
    static QWebEngineProfile* sharedProfile();
    /// True for the link schemes that are handed to the desktop.
    static bool opensExternally(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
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
