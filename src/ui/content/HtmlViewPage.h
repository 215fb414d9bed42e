#pragma once

#include "ui/content/HtmlViewState.h"

#include <QJsonValue>
#include <QWebEnginePage>

#include <memory>

class QWebEngineProfile;

namespace velm {

class HtmlViewBridge;

/// The web page of the HTML view, locked down for outside text: it leaves
/// the one page it was given for nothing (link clicks go to the desktop's
/// opener for http, https and mailto, every other scheme and every other
/// navigation is logged and refused), local content reaches neither files
/// nor remote hosts, new windows are refused, and script errors reach the
/// application log. The page's own policy (buildHtmlPage) limits its scripts
/// and images to the bundled files. The page owns its web channel with the
/// message bridge, so that a page loaded ahead of its view (a spare) talks to
/// the view that takes it. Main thread only.
class HtmlViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HtmlViewPage(QObject* parent = nullptr);
    ~HtmlViewPage() override;

    /// The one off-the-record profile of every HTML view; made with the
    /// first, which also starts the web engine (with its renderer processes
    /// limited to one: every page shows the same bundled, trusted page), and
    /// made again after a release.
    static QWebEngineProfile* sharedProfile();
    /// True while the shared profile exists.
    static bool hasSharedProfile();
    /// Deletes the shared profile, which ends its renderer process; false,
    /// and nothing deleted, while a page made with it is left.
    static bool releaseSharedProfile();
    /// HTML view pages that exist now, spares included.
    static int livePages();
    /// True for the link schemes that are handed to the desktop.
    static bool opensExternally(const QUrl& url);

    /// Loads `html` as the page: the one navigation the page accepts, until
    /// that load has finished.
    void loadPage(const QString& html, const QUrl& baseUrl);
    /// Loads the HTML view's page for `options`, empty, in the desktop's
    /// fonts and the light or dark look.
    void loadViewPage(const HtmlViewOptions& options, bool dark);
    /// True once the page's own load has finished successfully.
    bool isLoaded() const { return m_loaded; }
    /// True while the page's own load runs.
    bool isLoading() const { return m_ownLoadPending; }
    /// The look the page was loaded in (loadViewPage).
    bool isDark() const { return m_dark; }
    /// Places a sample of every kind of content once and removes it, so
    /// that the highlighter's languages, the page's scripts and the layout
    /// are ready before the first real content (a spare's first content
    /// then comes sooner). `topScrollFade` as the page was loaded with.
    void warmUp(bool topScrollFade);
    /// True once the warm-up's scripts have run.
    bool isWarm() const { return m_warm; }
    HtmlViewBridge* bridge() const { return m_bridge; }

signals:
    /// A navigation away from the page was refused (no link click).
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    HtmlViewBridge* m_bridge = nullptr;
    bool m_ownLoadPending = false;
    bool m_loaded = false;
    bool m_dark = false;
    bool m_warm = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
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
