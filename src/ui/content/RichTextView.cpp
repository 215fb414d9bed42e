#include "ui/content/RichTextView.h"

#include "ui/content/HtmlBody.h"
#include "ui/content/RichTextBrowserAccessible.h"
#include "ui/content/RichTextHtml.h"
#include "ui/content/ViewCopyKeys.h"
#include "util/Logger.h"

#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velm {

namespace {

constexpr double kFadeLength = 140;

bool isCopyLink(const QString& href);

/// A browser that reads no resource (no file, no host): the content is the
/// converter's text and nothing else.
class ContentBrowser final : public QTextBrowser {
public:
    explicit ContentBrowser(QWidget* parent) : QTextBrowser(parent)
    {
        // Named before a screen reader can ask for it: the name picks its interface.
        RichTextBrowserAccessible::install();
        setObjectName(QStringLiteral("RichTextBrowser"));
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }

protected:
    /// The selection without the code blocks' Copy labels: they are
    /// controls drawn in the text, not part of the message.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor selected = textCursor();
        if (!selected.hasSelection())
            return QTextBrowser::createMimeDataFromSelection();
        std::unique_ptr<QTextDocument> copy(document()->clone());
        int start = selected.selectionStart();
        int end = selected.selectionEnd();
        // Each label's paragraph, its break included, last first.
        QList<QPair<int, int>> labels;
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
            bool label = false;
            QString rest;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (isCopyLink(it.fragment().charFormat().anchorHref()))
                    label = true;
                else
                    rest += it.fragment().text();
            }
            if (label && rest.trimmed().isEmpty())
                labels.prepend({block.position(), block.length()});
        }
        for (const auto& [position, length] : std::as_const(labels)) {
            const auto shifted = [&, position = position, length = length](int at) {
                return at <= position ? at : at - std::min(length, at - position);
            };
            start = shifted(start);
            end = shifted(end);
            QTextCursor removal(copy.get());
            removal.setPosition(position);
            removal.setPosition(std::min(position + length, copy->characterCount() - 1), QTextCursor::KeepAnchor);
            removal.removeSelectedText();
        }
        QTextCursor kept(copy.get());
        kept.setPosition(start);
        kept.setPosition(end, QTextCursor::KeepAnchor);
        const QTextDocumentFragment fragment(kept);
        auto* data = new QMimeData;
        data->setText(fragment.toPlainText());
        data->setHtml(fragment.toHtml());
        return data;
    }
};

/// Ctrl+C and Ctrl+A for the one view that has the user's attention: the
/// browsers never take the focus (their windows give it back to the window
/// they follow), so the view the user last pressed in stands for the focused
/// one, until a press or Tab lands elsewhere. A text field that has the focus
/// keeps its own Ctrl+C and Ctrl+A, and every other view is left alone. The
/// key is always passed on.
class RichTextKeys final : public QObject {
public:
    static RichTextKeys& instance()
    {
        static RichTextKeys* keys = [] {
            auto* k = new RichTextKeys(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(k);
            return k;
        }();
        return *keys;
    }

    void add(RichTextView* view)
    {
        std::erase_if(m_views, [](const QPointer<RichTextView>& v) { return v.isNull(); });
        m_views.emplace_back(view);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = viewHolding(widget);
            return false;
        }
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                reason == Qt::ShortcutFocusReason || reason == Qt::MouseFocusReason;
            if (byUser && !viewHolding(widget))
                m_pressed = nullptr;
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const ViewCopyKeys::Chord chord = m_keys.chordOf(widget, static_cast<QKeyEvent*>(event));
        if (chord == ViewCopyKeys::Chord::none || takesItsOwnCopyKeys(widget))
            return false;
        RichTextView* view = m_pressed.data();
        if (!view || !view->isVisible() || !view->window()->isVisible())
            return false;
        if (chord == ViewCopyKeys::Chord::selectAll)
            view->browser()->selectAll();
        else if (view->browser()->textCursor().hasSelection())
            view->browser()->copy();
        return false;
    }

private:
    RichTextView* viewHolding(QWidget* widget) const
    {
        for (const QPointer<RichTextView>& view : m_views) {
            if (view && (view == widget || view->isAncestorOf(widget)))
                return view;
        }
        return nullptr;
    }
    /// A text field of another kind, with the focus: the chord is its own.
    bool takesItsOwnCopyKeys(QWidget* widget) const
    {
        return !viewHolding(widget) &&
               (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                widget->testAttribute(Qt::WA_InputMethodEnabled));
    }

private:
    using QObject::QObject;
    std::vector<QPointer<RichTextView>> m_views;
    QPointer<RichTextView> m_pressed;
    ViewCopyKeys m_keys;
};

bool isCopyLink(const QString& href)
{
    return href.startsWith(QLatin1String(RichTextHtml::kCopyScheme) + QLatin1Char(':'));
}

} // namespace

RichTextView::RichTextView(const HtmlViewOptions& options, QWidget* parent)
    : WidgetBase(parent), m_options(options), m_browser(new ContentBrowser(this)), m_heightReport(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setObjectName(QStringLiteral("RichTextBrowser"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    // The panels never take the focus; the options keep the Tab chain.
    m_browser->setFocusPolicy(Qt::NoFocus);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->setAutoFillBackground(false);
    m_browser->viewport()->setAutoFillBackground(false);
    m_browser->document()->setDocumentMargin(0);
    m_browser->document()->setUndoRedoEnabled(false);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &RichTextView::activateLink);

    m_heightReport->setSingleShot(true);
    m_heightReport->setInterval(0);
    connect(m_heightReport, &QTimer::timeout, this, &RichTextView::reportHeight);
    connect(m_browser->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichTextView::scheduleHeightReport);
    if (m_options.topScrollFade) {
        m_fade = new QGraphicsOpacityEffect(m_browser->viewport());
        m_fade->setEnabled(false);
        m_browser->viewport()->setGraphicsEffect(m_fade);
        connect(m_browser->verticalScrollBar(), &QScrollBar::valueChanged, this, &RichTextView::updateFade);
    }
    connect(m_browser->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followsBottom)
            m_browser->verticalScrollBar()->setValue(maximum);
    });
    RichTextKeys::instance().add(this);
}

RichTextView::~RichTextView() = default;

QMetaObject::Connection RichTextView::onContentHeightChanged(QObject* context, std::function<void(double)> handler)
{
    return connect(this, &RichTextView::contentHeightChanged, context, std::move(handler));
}

bool RichTextView::isDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void RichTextView::setState(const HtmlViewState& state)
{
    const bool paddingChanged = state.topPadding != m_state.topPadding;
    m_state = state;
    if (state.body == m_shownBody && isDark() == m_shownDark && !paddingChanged)
        return;
    rebuild();
}

void RichTextView::rebuild()
{
    m_shownBody = m_state.body;
    m_shownDark = isDark();
    const RichTextHtml content = RichTextHtml::build(composeHtmlBody(m_state.body, 0), m_shownDark,
                                                     QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                                                     QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    m_codeBlocks = content.codeBlocks;
    QPalette ink = m_browser->palette();
    ink.setColor(QPalette::Text, m_shownDark ? Qt::white : Qt::black);
    ink.setColor(QPalette::Base, Qt::transparent);
    ink.setColor(QPalette::Link, m_shownDark ? QColor(0x58, 0xa6, 0xff) : QColor(0x00, 0x58, 0xd0));
    m_browser->setPalette(ink);
    // Thin bars over transparent tracks, as the page's overlay scrollers.
    const QString thumb = m_shownDark ? QStringLiteral("rgba(255,255,255,77)") : QStringLiteral("rgba(0,0,0,77)");
    // On the bars alone: a style sheet on the browser would reset its ink.
    const QString bars =
        QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:0}"
                       "QScrollBar:horizontal{background:transparent;height:8px;margin:0}"
                       "QScrollBar::handle{background:%1;border-radius:2px;margin:2px;min-height:24px;min-width:24px}"
                       "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}")
            .arg(thumb);
    m_browser->verticalScrollBar()->setStyleSheet(bars);
    m_browser->horizontalScrollBar()->setStyleSheet(bars);

    // Built apart from the browser and handed over whole, so that it is
    // laid out once, not again after each of the changes below.
    auto* document = new QTextDocument(m_browser);
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    // The page's body font and list indent (Qt's reader takes no rule for the body).
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(14);
    document->setDefaultFont(font);
    document->setIndentWidth(20);
    document->setDefaultStyleSheet(content.styleSheet);
    document->setHtml(content.html);
    ++m_replacements;

    // Qt's reader sizes headings by steps of its own, over any style rule:
    // the page's sizes are set on them here.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0)
            continue;
        QTextCharFormat heading;
        heading.setProperty(QTextFormat::FontSizeAdjustment, 0);
        heading.setProperty(QTextFormat::FontPixelSize, level == 1 ? 16 : level == 2 ? 15 : 14);
        heading.setFontWeight(QFont::DemiBold);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(heading);
    }

    // The page's padding: the scrolling wrapper's with the top fade, else
    // the body's (20 at the sides, a 12-pixel spacer above, 12 below).
    const bool fade = m_options.topScrollFade;
    const double side = fade ? std::trunc(m_options.bodyPaddingHorizontal) : 20;
    const double vertical = fade ? std::trunc(m_options.bodyPaddingVertical) : 12;
    const double spacer =
        std::isfinite(m_state.topPadding) && m_state.topPadding > 0 ? std::trunc(m_state.topPadding) : 0;
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setLeftMargin(side);
    frame.setRightMargin(side);
    frame.setTopMargin(vertical + spacer);
    frame.setBottomMargin(vertical);
    document->rootFrame()->setFrameFormat(frame);
    if (m_options.trimOuterBlockMargins && !document->isEmpty()) {
        QTextCursor first(document->firstBlock());
        QTextBlockFormat format = first.blockFormat();
        format.setTopMargin(0);
        first.setBlockFormat(format);
        QTextCursor last(document->lastBlock());
        format = last.blockFormat();
        format.setBottomMargin(0);
        // A table or code block at the end leaves an empty block behind it,
        // which the page does not have.
        if (document->lastBlock().length() <= 1 && document->blockCount() > 1) {
            format.setTopMargin(0);
            format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        }
        last.setBlockFormat(format);
        // A table or code block first or last loses its outer margin too.
        const QList<QTextFrame*> frames = document->rootFrame()->childFrames();
        if (!frames.isEmpty() && frames.first()->firstPosition() <= 1) {
            QTextFrameFormat outer = frames.first()->frameFormat();
            outer.setTopMargin(0);
            frames.first()->setFrameFormat(outer);
        }
        if (!frames.isEmpty() && frames.last()->lastPosition() + 2 >= document->characterCount()) {
            QTextFrameFormat outer = frames.last()->frameFormat();
            outer.setBottomMargin(0);
            frames.last()->setFrameFormat(outer);
        }
    }
    // The browser deletes the document it had (its child).
    m_browser->setDocument(document);
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichTextView::scheduleHeightReport);
    QScrollBar* scroll = m_browser->verticalScrollBar();
    scroll->setValue(m_followsBottom || (m_state.autoScrollToBottom && !m_state.finalized) ? scroll->maximum() : 0);
    scheduleHeightReport();
}

void RichTextView::scheduleHeightReport()
{
    m_heightReport->start();
}

void RichTextView::reportPendingHeight()
{
    if (!m_heightReport->isActive())
        return;
    m_heightReport->stop();
    reportHeight();
}

void RichTextView::setFollowsBottom(bool follows)
{
    if (follows == m_followsBottom)
        return;
    m_followsBottom = follows;
    QScrollBar* scroll = m_browser->verticalScrollBar();
    scroll->setValue(follows ? scroll->maximum() : 0);
}

void RichTextView::reportHeight()
{
    QTextDocument* document = m_browser->document();
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    const double padding = frame.topMargin() + frame.bottomMargin() - std::max(0.0, m_state.topPadding);
    m_height = std::max(0.0, std::ceil(document->documentLayout()->documentSize().height() - padding));
    emit contentHeightChanged(m_height);
}

void RichTextView::updateFade()
{
    if (!m_fade)
        return;
    const double t = std::min(m_browser->verticalScrollBar()->value() / kFadeLength, 1.0);
    if (t <= 0) {
        m_fade->setEnabled(false);
        return;
    }
    const double height = kFadeLength * t;
    QLinearGradient mask(0, 0, 0, height);
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(0.4, QColor(0, 0, 0, 77));
    mask.setColorAt(1, Qt::black);
    m_fade->setOpacityMask(QBrush(mask));
    m_fade->setEnabled(true);
}

void RichTextView::activateLink(const QUrl& url)
{
    const QString href = url.toString();
    if (isCopyLink(href)) {
        bool ok = false;
        const int index = href.section(u':', 1).toInt(&ok);
        if (ok && index >= 0 && index < m_codeBlocks.size())
            QGuiApplication::clipboard()->setText(m_codeBlocks.at(index));
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // The address is the agent's text: only its kind is logged.
    logMessage("Rich text view: a link that is not a web or mail address was not opened; scheme:",
               scheme.isEmpty() ? QStringLiteral("(none)") : scheme.left(32));
}

QString RichTextView::plainText() const
{
    QStringList lines;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        bool copyLink = false;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (isCopyLink(piece.charFormat().anchorHref()))
                copyLink = true;
            else
                line += piece.text();
        }
        if (!copyLink || !line.trimmed().isEmpty())
            lines << line;
    }
    return lines.join(u'\n').replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
}

QStringList RichTextView::links() const
{
    QStringList found;
    int lastEnd = -1;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QString href = piece.charFormat().anchorHref();
            if (href.isEmpty() || isCopyLink(href))
                continue;
            // One link split into runs of other formats counts once.
            if (piece.position() != lastEnd || found.isEmpty() || found.back() != href)
                found << href;
            lastEnd = piece.position() + piece.length();
        }
    }
    return found;
}

void RichTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_shownBody.isEmpty() && isDark() != m_shownDark)
        rebuild();
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text wraps at the new width: its height follows.
    scheduleHeightReport();
    updateFade();
}

} // namespace velm
