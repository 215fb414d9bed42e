#include "ui/agent/ChatSurfaceWindowView.h"

#include "ui/agent/ChatSurfaceContent.h"
#include "ui/agent/ChatSurfaceHeaderPill.h"
#include "ui/agent/ChatSurfacePaint.h"
#include "ui/agent/ChatSurfaceSource.h"
#include "ui/agent/OptionButtonsRow.h"
#include "ui/content/HTMLConverter.h"
#include "ui/content/HtmlViewInterface.h"
#include "ui/content/RichTextHtml.h"
#include "ui/content/RichTextView.h"
#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/AccessibleAnnouncer.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitFocusRing.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The rounded bubble's drawn surface.
class ChatBubbleSurface : public WidgetBase {
public:
    using WidgetBase::WidgetBase;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), ChatSurfaceWindowView::kBubbleRadius,
                             ChatSurfaceWindowView::kBubbleRadius);
        ChatSurfacePaint::material(painter, shape, dark);
        ChatSurfacePaint::doubleBorder(painter, QRectF(rect()), ChatSurfaceWindowView::kBubbleRadius, dark);
    }
};

QEasingCurve surfaceCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.33, 1.0), QPointF(0.68, 1.0), QPointF(1, 1));
    return curve;
}

/// What tells one request from the next: the same request re-read (a click,
/// a fade of the text) must not be told again. Empty while none waits.
QString requestIdentity(const ChatSurfaceSource& source)
{
    if (!source.isAwaitingReply())
        return {};
    const AgentPromptState& prompt = source.prompt();
    QStringList parts;
    if (prompt.permissionBatch) {
        for (const PermissionData& request : *prompt.permissionBatch)
            parts << request.permissionId.value_or(QString()) << request.toolName << request.summary << request.details;
    } else if (prompt.permission) {
        parts << prompt.permission->permissionId.value_or(QString()) << prompt.permission->toolName
              << prompt.permission->summary << prompt.permission->details;
    } else if (prompt.elicitation) {
        for (const ElicitationQuestion& question : prompt.elicitation->questions)
            parts << question.question;
    } else {
        return {};
    }
    const QString kind =
        prompt.permission || prompt.permissionBatch ? QStringLiteral("permission") : QStringLiteral("question");
    parts.prepend(kind);
    parts.prepend(source.agentName());
    return parts.join(u'\n');
}

/// Pages larger than this are not read through Qt's HTML reader.
constexpr qsizetype kMostReadHtml = 64 * 1024;

/// The message's lines without their quote and list markers, up to `limit`
/// characters: what a reader needs of a message too deep to render.
QString markdownWithoutBlockMarkers(const QString& markdown, qsizetype limit)
{
    QString text;
    for (qsizetype start = 0; start < markdown.size() && text.size() < limit;) {
        qsizetype end = markdown.indexOf(u'\n', start);
        if (end < 0)
            end = markdown.size();
        QStringView line = QStringView(markdown).sliced(start, end - start);
        start = end + 1;
        for (bool stripped = true; stripped;) {
            const QStringView before = line;
            line = line.trimmed();
            if (line.startsWith(u'>'))
                line = line.sliced(1);
            else if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') && line[1] == u' ')
                line = line.sliced(2);
            stripped = line.size() != before.size();
        }
        if (!text.isEmpty())
            text += u'\n';
        text += line.left(limit - text.size());
    }
    return text.trimmed();
}

/// The message as the bubble shows it: a message longer than the bubble
/// lays out within a frame's time is cut at a line's end near the limit,
/// with a note that says how much more there is.
QString shownMarkdown(const QString& markdown, qsizetype limit = ChatSurfaceWindowView::kMostShownCharacters)
{
    if (markdown.size() <= limit)
        return markdown;
    qsizetype cut = markdown.lastIndexOf(u'\n', limit);
    if (cut < limit * 3 / 4)
        cut = markdown.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    //: The end of an agent's message too long to show whole in the chat surface.
    const QString note = ChatSurfaceWindowView::tr("The rest of the message (%L1 characters) is not shown here.")
                             .arg(markdown.size() - cut);
    // A code block left open would take the note in.
    const bool openFence = markdown.left(cut).count(QLatin1String("```")) % 2 == 1;
    return markdown.left(cut) + (openFence ? QStringLiteral("\n```") : QString()) + QStringLiteral("\n\n*") + note +
           u'*';
}

} // namespace

ChatSurfaceWindowView::ChatSurfaceWindowView(ChatSurfaceSource& source, DelayScheduler& scheduler,
                                             HtmlViewMaker makeHtmlView, QWidget* parent)
    : WidgetBase(parent), m_source(source), m_makeHtmlView(std::move(makeHtmlView)), m_card(new QWidget(this)),
      m_pill(new ChatSurfaceHeaderPill(m_card)), m_bubble(new ChatBubbleSurface(m_card)), m_title(new QLabel(m_bubble)),
      m_progress(new InlineProgressStrip(m_bubble)), m_bodyHost(new QWidget(m_bubble)), m_options(new OptionButtonsRow),
      m_optionScroll(new QScrollArea(m_bubble)), m_heightAnimation(new QVariantAnimation(this)),
      m_announcer(AccessibleAnnouncement::makeAnnouncer(this))
{
    setObjectName(QStringLiteral("ChatSurfaceWindowView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_card->setObjectName(QStringLiteral("ChatSurfaceCard"));
    m_bubble->setObjectName(QStringLiteral("ChatSurfaceBubble"));
    m_title->setObjectName(QStringLiteral("ChatSurfaceTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_optionScroll->setObjectName(QStringLiteral("ChatSurfaceOptionScroll"));
    m_optionScroll->setFrameShape(QFrame::NoFrame);
    m_optionScroll->setWidgetResizable(false);
    m_optionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_optionScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_optionScroll->setAutoFillBackground(false);
    m_optionScroll->viewport()->setAutoFillBackground(false);
    m_optionScroll->setWidget(m_options);
    m_options->setAutoFillBackground(false);

    QPointer<ChatSurfaceWindowView> self(this);
    ChatSurfaceSizing::Callbacks callbacks;
    callbacks.onHeightChange = [this](double height) { emit heightChanged(height); };
    callbacks.onLayoutChange = [this](double maxHeight, double width) { emit layoutChanged(maxHeight, width); };
    callbacks.textOpacity = [this] { return m_source.textOpacity(); };
    callbacks.setTextOpacity = [self](double opacity) {
        if (self)
            self->m_source.setTextOpacity(opacity);
    };
    callbacks.effectiveHeightChanged = [this] { followEffectiveHeight(); };
    m_sizing = std::make_unique<ChatSurfaceSizing>(scheduler, std::move(callbacks));

    m_heightAnimation->setDuration(220);
    m_heightAnimation->setEasingCurve(surfaceCurve());
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_framedHeight = value.toDouble();
        relayout();
    });
    connect(&m_source, &ChatSurfaceSource::changed, this, &ChatSurfaceWindowView::refresh);
    connect(m_options, &OptionButtonsRow::optionSelected, this, [this](int id) {
        emit optionChosen();
        ChatSurfaceContent::selectOption(m_source, id);
    });
    connect(m_progress, &InlineProgressStrip::questionChosen, this,
            [this](int index) { m_source.setElicitationQuestionIndex(index); });
    connect(m_pill, &ChatSurfaceHeaderPill::disableRequested, this, &ChatSurfaceWindowView::presentDisableForSession);
    connect(m_pill, &ChatSurfaceHeaderPill::revokeBypassRequested, this, [this] { m_source.revokeBypassMode(); });
    refresh();
}

ChatSurfaceWindowView::~ChatSurfaceWindowView() = default;

ChatSurfaceSizingInput ChatSurfaceWindowView::sizingInput() const
{
    ChatSurfaceSizingInput input;
    input.markdown = ChatSurfaceContent::bubbleMarkdown(m_source);
    input.markdownLength = ChatSurfaceContent::perceivedLength(input.markdown);
    input.hint = m_source.layoutHint();
    input.shown = m_source.isAwaitingReply();
    input.title = m_source.agentTitle();
    input.hasTitle = ChatSurfaceContent::hasTitle(m_source);
    const AgentPromptState& prompt = m_source.prompt();
    input.questionCount = prompt.elicitation ? int(prompt.elicitation->questions.size()) : 0;
    input.batchCount = prompt.permissionBatch ? int(prompt.permissionBatch->size()) : 0;
    input.questionIndex = prompt.elicitationQuestionIndex;
    input.permissionIndex = prompt.permissionIndex;
    input.optionCount = int(ChatSurfaceContent::optionItems(m_source).size());
    return input;
}

void ChatSurfaceWindowView::announceArrivedRequest()
{
    // The panel never takes the focus, so nothing else tells a screen
    // reader that an agent is waiting for an answer.
    const QString identity = requestIdentity(m_source);
    if (identity == m_announcedRequest)
        return;
    m_announcedRequest = identity;
    if (identity.isEmpty())
        return;
    const AgentPromptState& prompt = m_source.prompt();
    const QString agent = ChatSurfaceContent::agentDisplayName(m_source.agentName());
    QString text;
    if (prompt.permission) {
        text = tr("%1 asks for permission: %2").arg(agent, ChatSurfaceContent::permissionTitle(*prompt.permission));
    } else if (prompt.permissionBatch && !prompt.permissionBatch->isEmpty()) {
        text = tr("%1 asks for permission: %2")
                   .arg(agent, ChatSurfaceContent::permissionTitle(prompt.permissionBatch->first()));
    } else {
        const QList<ElicitationQuestion>& questions = prompt.elicitation->questions;
        text = questions.isEmpty() ? tr("%1 asks a question").arg(agent)
                                   : tr("%1 asks: %2").arg(agent, questions.first().question.trimmed());
    }
    AccessibleAnnouncement::announce(m_announcer, text);
}

void ChatSurfaceWindowView::refresh()
{
    announceArrivedRequest();
    const AgentPromptState& prompt = m_source.prompt();
    const double opacity = m_source.textOpacity();
    m_pill->setContent(m_source.agentName(), ChatSurfaceContent::headerSubtitle(m_source), m_source.bypassMode(),
                       m_source.activeSessionCount());
    m_pill->setTextOpacity(opacity);
    const bool titled = ChatSurfaceContent::hasTitle(m_source);
    m_title->setVisible(titled);
    m_title->setText(ChatSurfaceContent::visibleControlCharacters(m_source.agentTitle().trimmed()));
    if (prompt.elicitation && prompt.elicitation->questions.size() > 1) {
        m_progress->showQuestions(int(prompt.elicitation->questions.size()), prompt.elicitationQuestionIndex,
                                  prompt.elicitationAnswers);
        m_progress->show();
    } else if (prompt.permissionBatch && prompt.permissionBatch->size() > 1) {
        m_progress->showPermissions(prompt.permissionIndex, prompt.permissionReplies, *prompt.permissionBatch);
        m_progress->show();
    } else {
        m_progress->hide();
    }
    const QList<ChatOption> options = ChatSurfaceContent::optionItems(m_source);
    m_options->setOptions(options, ChatSurfaceContent::isMultiSelectQuestion(m_source), prompt.selectedOptions,
                          prompt.optionFocusIndex);
    m_optionScroll->setVisible(!options.isEmpty());
    m_options->setTextOpacity(opacity);
    // A row chosen by its number or the arrow keys is in sight.
    if (prompt.optionFocusIndex >= 0 && prompt.optionFocusIndex < m_options->rows().size())
        m_optionScroll->ensureWidgetVisible(m_options->rows().at(prompt.optionFocusIndex), 0, 0);
    QPalette titleInk = palette();
    QColor ink = titleInk.color(QPalette::WindowText);
    ink.setAlphaF(float(opacity));
    titleInk.setColor(QPalette::WindowText, ink);
    m_title->setPalette(titleInk);
    m_card->setVisible(m_source.isAwaitingReply());

    // Most changes (a fade of the text, a chosen option) leave the message
    // as it was: it is converted and read again only when it changed.
    const QString markdown = shownMarkdown(ChatSurfaceContent::bubbleMarkdown(m_source));
    const bool bodyChanged = markdown != m_shownMarkdown || m_bodyHtml.isEmpty();
    if (bodyChanged) {
        m_shownMarkdown = markdown;
        m_bodyHtml = HTMLConverter{true}.convert(markdown);
    }
    if (m_html) {
        HtmlViewState state;
        state.body = m_bodyHtml;
        m_html->setState(state);
    } else if (m_plainBody && bodyChanged) {
        m_plainBody->setText(shownMarkdown(ChatSurfaceContent::bubbleMarkdown(m_source), kMostPlainCharacters));
    }
    if (m_accessibleBody && bodyChanged)
        m_accessibleBody->setText(accessibleBodyText());
    if (m_firstShown)
        m_sizing->update(sizingInput());
    // Shown, the body is laid out at its width: its height is known now,
    // before the next frame shows it in a bubble of the old height.
    if (m_firstShown && m_html && isVisible())
        m_html->reportPendingHeight();
    // The next session's message is the one shown (its hint restarted the
    // measuring): the view reports no new height for it, its own is known.
    if (m_firstShown && m_html && !bodyChanged && !m_sizing->hasMeasuredCurrentContent() && m_html->contentHeight() > 0)
        m_sizing->bodyHeightReported(m_html->contentHeight());
    // The plain text measures itself at once, as the message view reports its height.
    if (m_plainBody)
        m_sizing->bodyHeightReported(m_plainBody->heightForWidth(std::max(1, m_bodyHost->width())) - 32);
    relayout();
}

HtmlViewOptions ChatSurfaceWindowView::htmlViewOptions()
{
    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 16;
    options.bodyPaddingVertical = 16;
    options.trimOuterBlockMargins = true;
    options.topScrollFade = true;
    return options;
}

void ChatSurfaceWindowView::ensureHtmlView()
{
    if (m_html || m_plainBody)
        return;
    const HtmlViewOptions options = htmlViewOptions();
    // The message needs no script: Qt's own rich text shows it, and the web
    // engine is never started for it.
    m_html = m_makeHtmlView ? m_makeHtmlView(options, m_bodyHost) : new RichTextView(options, m_bodyHost);
    if (!m_html) {
        // A view that could not be made: the message is still readable, as
        // plain text.
        // A message taller than the bubble's largest size scrolls inside it:
        // the panel stays within the screen and nothing is cut off.
        m_plainScroll = new QScrollArea(m_bodyHost);
        m_plainScroll->setObjectName(QStringLiteral("ChatSurfacePlainScroll"));
        m_plainScroll->setFrameShape(QFrame::NoFrame);
        m_plainScroll->setWidgetResizable(true);
        m_plainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plainScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_plainScroll->setAutoFillBackground(false);
        m_plainScroll->viewport()->setAutoFillBackground(false);
        m_plainBody = new QLabel;
        m_plainBody->setObjectName(QStringLiteral("ChatSurfacePlainBody"));
        m_plainBody->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_plainBody->setTextFormat(Qt::PlainText);
        m_plainBody->setWordWrap(true);
        m_plainBody->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_plainBody->setContentsMargins(16, 16, 16, 16);
        m_plainBody->setText(shownMarkdown(ChatSurfaceContent::bubbleMarkdown(m_source), kMostPlainCharacters));
        m_plainScroll->setWidget(m_plainBody);
        m_plainBody->setAutoFillBackground(false); // the scroller turns it on; the bubble shows through
        m_plainScroll->show();
        m_sizing->bodyHeightReported(m_plainBody->heightForWidth(std::max(1, m_bodyHost->width())) - 32);
        return;
    }
    // The message, its command included, is also a plain text node behind
    // the view, drawn in no ink: what screen readers have read on every
    // desktop, whichever view shows the message.
    m_accessibleBody = new QLabel(m_bodyHost);
    m_accessibleBody->setObjectName(QStringLiteral("ChatSurfaceBodyText"));
    m_accessibleBody->setTextFormat(Qt::PlainText);
    m_accessibleBody->setWordWrap(true);
    m_accessibleBody->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette noInk = m_accessibleBody->palette();
    noInk.setColor(QPalette::WindowText, Qt::transparent);
    m_accessibleBody->setPalette(noInk);
    m_accessibleBody->setText(accessibleBodyText());
    m_accessibleBody->lower();
    m_accessibleBody->show();
    m_html->widget()->show();
    m_html->widget()->raise();
    if (auto* rich = qobject_cast<RichTextView*>(m_html->widget())) {
        offerCopyMenu(*rich->browser());
        // Reached by Tab where no option row is (the reply field hands the
        // keyboard over): a ring inside the bubble's edge, and the keys
        // select as the pointer does.
        QTextBrowser* browser = rich->browser();
        browser->setTextInteractionFlags(browser->textInteractionFlags() | Qt::TextSelectableByKeyboard);
        KitFocusRing::attach(browser)->setShape(QMargins(10, 6, 10, 10), 16.0);
    }
    m_html->onContentHeightChanged(this, [this](double height) { m_sizing->bodyHeightReported(height); });
    HtmlViewState state;
    state.body = m_bodyHtml;
    m_html->setState(state);
}

void ChatSurfaceWindowView::copySelection()
{
    if (auto* rich = m_html ? qobject_cast<RichTextView*>(m_html->widget()) : nullptr) {
        if (rich->browser()->textCursor().hasSelection())
            rich->browser()->copy();
    } else if (m_plainBody && m_plainBody->hasSelectedText()) {
        QGuiApplication::clipboard()->setText(m_plainBody->selectedText());
    }
}

void ChatSurfaceWindowView::selectAllOfMessage()
{
    if (auto* rich = m_html ? qobject_cast<RichTextView*>(m_html->widget()) : nullptr)
        rich->browser()->selectAll();
    else if (m_plainBody)
        m_plainBody->setSelection(0, int(m_plainBody->text().size()));
}

QWidget* ChatSurfaceWindowView::messageFocusTarget() const
{
    if (auto* rich = m_html ? qobject_cast<RichTextView*>(m_html->widget()) : nullptr)
        return rich->browser();
    return m_plainBody;
}

void ChatSurfaceWindowView::offerCopyMenu(QTextBrowser& browser)
{
    // The panel never takes the keyboard by itself, so a right click is how
    // a mouse user copies what they selected.
    browser.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&browser, &QWidget::customContextMenuRequested, this, [this, target = QPointer(&browser)](QPoint at) {
        if (!target)
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(tr("Copy"), target.data(), &QTextBrowser::copy);
        copy->setEnabled(target->textCursor().hasSelection());
        menu->addAction(tr("Select All"), target.data(), &QTextBrowser::selectAll);
        menu->popup(target->viewport()->mapToGlobal(at));
    });
}

QString ChatSurfaceWindowView::accessibleBodyText() const
{
    // Qt's HTML reader takes time that grows far faster than the page with
    // nesting: a long or deeply nested message is read from its own text.
    QString text =
        m_bodyHtml.size() <= kMostReadHtml && RichTextHtml::nestingDepth(m_bodyHtml) <= RichTextHtml::kDeepestNesting
            ? QTextDocumentFragment::fromHtml(m_bodyHtml).toPlainText().trimmed()
            : markdownWithoutBlockMarkers(ChatSurfaceContent::bubbleMarkdown(m_source), kMostAccessibleCharacters + 1);
    if (text.size() > kMostAccessibleCharacters) {
        qsizetype cut = kMostAccessibleCharacters;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
        text += QChar(0x2026);
    }
    return text;
}

QString ChatSurfaceWindowView::accessibleBody() const
{
    if (m_accessibleBody)
        return m_accessibleBody->text();
    return m_plainBody ? m_plainBody->text() : QString();
}

void ChatSurfaceWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a compositor the window is seen as soon as it is mapped, right
    // after this: the body is laid out at its width and measured now, and
    // the bubble takes that height at once, so that no frame shows the body
    // cut off by (or under) the option rows while it grows.
    m_showing = true;
    if (!m_firstShown) {
        m_firstShown = true;
        m_sizing->firstShown(sizingInput());
    }
    ensureHtmlView();
    m_sizing->panelHeightOffered(height());
    relayout();
    if (m_html)
        m_html->reportPendingHeight();
    m_sizing->settleNow();
    m_heightAnimation->stop();
    m_framedHeight = m_sizing->effectiveSummaryHeight();
    m_showing = false;
    relayout();
}

void ChatSurfaceWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_sizing->panelHeightOffered(height());
    relayout();
}

void ChatSurfaceWindowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The title's ink is derived from the view's: an appearance switch redoes it.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void ChatSurfaceWindowView::followEffectiveHeight()
{
    const double target = m_sizing->effectiveSummaryHeight();
    if (std::abs(target - m_framedHeight) < 0.01 && m_heightAnimation->state() != QAbstractAnimation::Running)
        return;
    if (!m_animated || !isVisible() || m_showing) {
        m_heightAnimation->stop();
        m_framedHeight = target;
        relayout();
        return;
    }
    if (m_heightAnimation->state() == QAbstractAnimation::Running && m_heightAnimation->endValue().toDouble() == target)
        return;
    m_heightAnimation->stop();
    m_heightAnimation->setStartValue(m_framedHeight);
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}

QRect ChatSurfaceWindowView::bubbleRect() const
{
    return QRect(m_bubble->mapTo(this, QPoint(0, 0)), m_bubble->size());
}

QRect ChatSurfaceWindowView::cardRect() const
{
    return m_card->geometry();
}

void ChatSurfaceWindowView::relayout()
{
    const int width = int(std::round(m_sizing->panelWidth()));
    const int bubbleHeight = std::max(1, int(std::round(m_framedHeight)));
    const int cardHeight = ChatSurfaceHeaderPill::kHeight + kCardSpacing + bubbleHeight;
    m_card->setGeometry(0, height() - cardHeight, std::min(width, this->width()), cardHeight);
    m_pill->move(0, 0);
    m_pill->resize(std::min(m_pill->sizeHint().width(), m_card->width()), ChatSurfaceHeaderPill::kHeight);
    m_bubble->setGeometry(0, ChatSurfaceHeaderPill::kHeight + kCardSpacing, m_card->width(), bubbleHeight);

    int top = 0;
    const int inner = m_bubble->width() - 32;
    if (!m_title->isHidden()) {
        m_title->setGeometry(16, 14, inner, 19);
        top = 35;
    }
    if (!m_progress->isHidden()) {
        const int inset = m_source.prompt().elicitation ? (m_title->isHidden() ? 12 : 8) : 12;
        m_progress->setGeometry(16, top + inset, inner, 20);
        top += inset + 24;
    }
    // The message keeps what it needs to be read (up to its readable
    // height) above the rows; short of room, the rows scroll below it,
    // never over it.
    const int room = std::max(0, bubbleHeight - top);
    const int optionsHeight = m_optionScroll->isHidden() ? 0 : m_options->contentHeight();
    const int bodyNeeds = m_sizing->hasMeasuredCurrentContent()
                              ? int(std::ceil(m_sizing->summaryHeight() + ChatSurfaceSizing::kBodyPadding))
                              : kReadableBodyHeight;
    const int oneRow =
        std::min(optionsHeight, int(ChatSurfaceSizing::kOptionHeight + ChatSurfaceSizing::kOptionsPadding));
    const int bodyKeeps = std::min({bodyNeeds, kReadableBodyHeight, std::max(0, room - oneRow)});
    const int shownOptions = std::min(optionsHeight, std::max(0, room - bodyKeeps));
    const int bodyHeight = room - shownOptions;
    m_bodyHost->setGeometry(0, top, m_bubble->width(), bodyHeight);
    if (m_html)
        m_html->widget()->setGeometry(0, 0, m_bodyHost->width(), bodyHeight);
    if (m_plainScroll)
        m_plainScroll->setGeometry(0, 0, m_bodyHost->width(), bodyHeight);
    if (m_accessibleBody)
        m_accessibleBody->setGeometry(16, 0, std::max(0, m_bodyHost->width() - 32), bodyHeight);
    m_optionScroll->setGeometry(0, bubbleHeight - shownOptions, m_bubble->width(), shownOptions);
    const bool scrolls = shownOptions < optionsHeight;
    const int scrollBar = scrolls ? m_optionScroll->verticalScrollBar()->sizeHint().width() : 0;
    m_options->resize(m_bubble->width() - scrollBar, optionsHeight);
    // While the bubble grows towards its body, the body shows its end above
    // the option rows (its top comes in as the bubble grows): laid out from
    // its top it would run into the rows.
    if (m_html)
        m_html->setFollowsBottom(m_sizing->hasMeasuredCurrentContent() &&
                                 m_sizing->settledSummaryHeight() - bubbleHeight > 0.5);
}

void ChatSurfaceWindowView::presentDisableForSession()
{
    QPointer<ChatSurfaceWindowView> self(this);
    m_source.askToDisableForSession(m_source.agentName(), window(), [self] {
        if (self)
            ChatSurfaceContent::confirmDisableForSession(self->m_source);
    });
}

} // namespace velm
