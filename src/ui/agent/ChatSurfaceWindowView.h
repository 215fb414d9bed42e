#pragma once

#include "ui/agent/ChatSurfaceSizing.h"
#include "ui/content/HtmlViewState.h"

#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QScrollArea;
class QTextBrowser;
class QVariantAnimation;

namespace velm {

class AccessibleAnnouncer;

class ChatSurfaceHeaderPill;
class ChatSurfaceSource;
class DelayScheduler;
class HtmlViewInterface;
class InlineProgressStrip;
class OptionButtonsRow;

/// The whole content of the chat surface: at the bottom, growing upwards, the
/// header pill and the bubble (title, progress strip, the message rendered
/// from Markdown in Qt's rich text, numbered option rows). Everything
/// shown is read from the source; every action goes back to it. Reports its
/// height and layout to the panel. Main thread only.
class ChatSurfaceWindowView : public WidgetBase {
    Q_OBJECT
public:
    /// The most characters of a message its text for screen readers holds.
    static constexpr qsizetype kMostAccessibleCharacters = 20'000;
    /// The most characters of a message the bubble lays out (the rest is
    /// named in a note): every streamed update lays the text out again.
    static constexpr qsizetype kMostShownCharacters = 20'000;
    /// The same for the plain text (a word-wrapped label, laid out whole and
    /// more slowly than the rich text).
    static constexpr qsizetype kMostPlainCharacters = 5'000;

    using HtmlViewMaker = std::function<HtmlViewInterface*(const HtmlViewOptions& options, QWidget* parent)>;
    static constexpr qreal kBubbleRadius = 24;
    static constexpr int kCardSpacing = 8;
    /// The least height the message keeps above the option rows while it
    /// needs it: its heading, its question and a one-line command block.
    /// Short of room, the option rows scroll instead (one row at least shows).
    static constexpr int kReadableBodyHeight = 124;
    /// The options of the message's view.
    static HtmlViewOptions htmlViewOptions();

    /// `makeHtmlView` null: a RichTextView (no web engine).
    ChatSurfaceWindowView(ChatSurfaceSource& source, DelayScheduler& scheduler, HtmlViewMaker makeHtmlView = {},
                          QWidget* parent = nullptr);
    ~ChatSurfaceWindowView() override;

    ChatSurfaceSizing& sizing() { return *m_sizing; }
    ChatSurfaceHeaderPill* headerPill() const { return m_pill; }
    OptionButtonsRow* optionRows() const { return m_options; }
    /// Copies the message's selected text, if any.
    void copySelection();
    /// Selects the whole message.
    void selectAllOfMessage();
    /// What takes the keyboard when it comes to the message (its text, with
    /// a focus ring); null before the view was first shown.
    QWidget* messageFocusTarget() const;
    /// The part of the bubble the option rows scroll in.
    QScrollArea* optionScroller() const { return m_optionScroll; }
    InlineProgressStrip* progressStrip() const { return m_progress; }
    QLabel* titleLabel() const { return m_title; }
    /// Null until the view was first shown, and when the maker made none.
    HtmlViewInterface* htmlView() const { return m_html; }
    /// Without a message view: the scroller of the plain text (null before).
    QScrollArea* plainBodyScroller() const { return m_plainScroll; }
    /// The body as HTML, as handed to the message view.
    QString bodyHtml() const { return m_bodyHtml; }
    /// The body as assistive technology reads it: the message's plain text
    /// (request, command, summary).
    QString accessibleBody() const;
    /// The card's rectangle (pill and bubble) in the view.
    QRect cardRect() const;
    QRect bubbleRect() const;
    /// The bubble's framed height now (it animates towards the effective one).
    double framedBubbleHeight() const { return m_framedHeight; }
    /// Animates bubble heights (off in tests that look at the end state).
    void setAnimated(bool animated) { m_animated = animated; }

signals:
    /// The user chose an option (told before the answer goes out).
    void optionChosen();
    /// The content's height from the panel's bottom edge.
    void heightChanged(double height);
    void layoutChanged(double maxContentHeight, double contentWidth);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void ensureHtmlView();
    ChatSurfaceSizingInput sizingInput() const;
    void followEffectiveHeight();
    void relayout();
    void presentDisableForSession();
    QString accessibleBodyText() const;
    /// Copy and Select All on a right click over the message.
    void offerCopyMenu(QTextBrowser& browser);
    void announceArrivedRequest();

    ChatSurfaceSource& m_source;
    HtmlViewMaker m_makeHtmlView;
    std::unique_ptr<ChatSurfaceSizing> m_sizing;
    QWidget* m_card;
    ChatSurfaceHeaderPill* m_pill;
    QWidget* m_bubble;
    QLabel* m_title;
    InlineProgressStrip* m_progress;
    QWidget* m_bodyHost;
    HtmlViewInterface* m_html = nullptr;
    /// Without a message view: the plain text, scrolling within the bubble.
    QScrollArea* m_plainScroll = nullptr;
    QLabel* m_plainBody = nullptr;
    /// Beside the message view: the plain text for assistive technology.
    QLabel* m_accessibleBody = nullptr;
    OptionButtonsRow* m_options;
    QScrollArea* m_optionScroll;
    QVariantAnimation* m_heightAnimation;
    /// The message as last shown (cut to its limit) and its HTML.
    QString m_shownMarkdown;
    QString m_bodyHtml;
    double m_framedHeight = ChatSurfaceSizing::kInitialSummaryHeight;
    bool m_firstShown = false;
    /// Within the show event: heights are taken at once, not animated.
    bool m_showing = false;
    bool m_animated = true;
    AccessibleAnnouncer* m_announcer;
    /// The request last told to assistive technologies; empty for none.
    QString m_announcedRequest;
};

} // namespace velm
