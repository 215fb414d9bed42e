#pragma once

#include "ui/content/HtmlViewInterface.h"

#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QGraphicsOpacityEffect;
class QTextBrowser;
class QTimer;
class QUrl;

namespace velm {

/// Shows an HTML fragment of HTMLConverter in Qt's own rich text, with the
/// look of the HTML view's page (fonts and sizes, links, tables, code blocks
/// highlighted by CodeHighlighter with a copy link each, block quotes), for
/// content that needs no script: it starts no web engine and costs a
/// document's memory. Like the HTML view it replaces the content only when
/// the body changed, reports the content's height (padding left out) after
/// each change and width, opens http, https and mailto links in the
/// desktop's application and never follows others, and scrolls inside its
/// height with the top edge fading when asked. Ctrl+C and Ctrl+A reach every
/// visible view even when its window never takes the focus. Callers keep the
/// body within what a view may lay out on the GUI thread. Main thread only.
class RichTextView : public WidgetBase, public HtmlViewInterface {
    Q_OBJECT
public:
    explicit RichTextView(const HtmlViewOptions& options = {}, QWidget* parent = nullptr);
    ~RichTextView() override;

    QWidget* widget() override { return this; }
    void setState(const HtmlViewState& state) override;
    double contentHeight() const override { return m_height; }
    QMetaObject::Connection onContentHeightChanged(QObject* context, std::function<void(double)> handler) override;
    void reportPendingHeight() override;
    void setFollowsBottom(bool follows) override;

    const HtmlViewState& state() const { return m_state; }
    QTextBrowser* browser() const { return m_browser; }
    /// The text shown, as a reader reads it, without the copy links.
    QString plainText() const;
    /// The links' addresses in document order, without the copy links.
    QStringList links() const;
    /// The code blocks' text, in order (what their copy links copy).
    const QStringList& codeBlocks() const { return m_codeBlocks; }
    /// Acts on a link as a click does (tests, and the browser's clicks).
    void activateLink(const QUrl& url);
    /// Times the content was replaced.
    int replacements() const { return m_replacements; }

signals:
    /// Every height report, also when it did not change.
    void contentHeightChanged(qreal height);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void scheduleHeightReport();
    void reportHeight();
    void updateFade();
    bool isDark() const;

    HtmlViewOptions m_options;
    HtmlViewState m_state;
    QString m_shownBody;
    bool m_shownDark = false;
    QStringList m_codeBlocks;
    qreal m_height = 0;
    bool m_followsBottom = false;
    int m_replacements = 0;
    QTextBrowser* m_browser;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QTimer* m_heightReport;
};

} // namespace velm
