#pragma once

#include "ui/content/HtmlViewInterface.h"

#include <QWidget>

#include <memory>

class QRandomGenerator;
class QTimer;
class QWebEngineView;
class QWebEnginePage;

namespace velm {

class HtmlViewPage;

/// Shows an HTML fragment in a transparent web page that reports its
/// content height, so the surrounding view can size itself to the text. The
/// first view starts the web engine (one shared, off-the-record profile);
/// later ones reuse it, and a view takes the spare page loaded for its
/// options when there is one (HtmlViewSpares). A while after the last view
/// was hidden, every view gives its page back (HtmlViewRelease); a view
/// shown again makes a new one and shows its last state there. Link clicks never navigate
/// the page: http, https and mailto links open in the desktop's application,
/// others are logged. Code blocks get copy buttons; Ctrl+C and Ctrl+A reach
/// every visible view even when its window is not active. Main thread only.
class HtmlView : public QWidget, public HtmlViewInterface {
    Q_OBJECT
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
public:
    explicit HtmlView(const HtmlViewOptions& options = {}, QWidget* parent = nullptr);
    ~HtmlView() override;

    /// Applies a new state: the content is replaced only when the body
    /// differs from the last body the page placed; the shimmer, finalised and
    /// cursor state follow every call. A trailing run 0.5 s after the last of
    /// a burst of calls applies the state once more.
    void setState(const HtmlViewState& state) override;
    const HtmlViewState& state() const { return m_state; }

    QWidget* widget() override { return this; }
    /// The content height the page last reported, in points.
    qreal contentHeight() const override { return m_height; }
    QMetaObject::Connection onContentHeightChanged(QObject* context, std::function<void(double)> handler) override;
    /// True once the page has loaded and takes scripts.
    bool isLoaded() const { return m_loaded; }
    /// The last body the page confirmed it placed.
    const QString& lastBody() const { return m_lastBody; }

    /// Null while the view is released.
    QWebEngineView* webView() const { return m_view; }
    /// Null while the view is released.
    QWebEnginePage* page() const;
    /// Deletes the web view and its page, unless the view is visible
    /// (HtmlViewRelease); showing the view makes new ones.
    void releasePage();

    /// Replaces the random source of the cursor bars (tests).
    void setRandomSource(QRandomGenerator* random);

    /// Counts of the scripts run so far, by kind.
    int fullUpdates() const { return m_fullUpdates; }
    int lightUpdates() const { return m_lightUpdates; }

signals:
    /// Every height report of the page, also when it did not change.
    void contentHeightChanged(qreal height);
    void loaded();
    /// A full update's script came back (whether it replaced the content).
    void updateApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createWebView();
    void ensurePage();
    void followAppearance();
    void runUpdate();
    void handleFullResult(const QString& body, const QVariant& result);
    void reportHeight(const QVariant& value, bool onlyWhenChanged);
    bool isDark() const;

    HtmlViewOptions m_options;
    HtmlViewState m_state;
    QString m_lastBody;
    qreal m_height = 0;
    bool m_loaded = false;
    bool m_pageRequested = false;
    bool m_dark = false;
    /// The page was a spare: a new one is prepared after the first content.
    bool m_tookSpare = false;
    int m_fullUpdates = 0;
    int m_lightUpdates = 0;
    QWebEngineView* m_view = nullptr;
    HtmlViewPage* m_page = nullptr;
    QTimer* m_trailing = nullptr;
    QRandomGenerator* m_random = nullptr;
};

} // namespace velm
