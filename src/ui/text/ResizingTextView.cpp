/*
 * Draws a rounded text box whose height follows its text, with a plain-text editor placed inside
 * it. Many setters store a value and call refresh(), which carries the state over to the editor
 * and asks the layout for a new size; heightForWidth() then answers from measuredTextHeight(), a
 * layout separate from the one on screen. Edits come back through the editor's textChanged, while
 * setText() raises a flag so that the model's own text is not reported. The editor handles keys,
 * paste, the wheel and the cut at the line limit, and its focus changes drive focusedChanged and
 * the ring.
 */
#include "ui/text/ResizingTextView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// Breaks are removed, not turned into spaces: "one\r\ntwo" becomes "onetwo". The last two
// characters are Unicode's line and paragraph separators.
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0x2028));
    text.remove(QChar(0x2029));
    return text;
}

/// The faintest a placeholder gets: black or white at this still reads at
/// 4.5:1 on the fields' light and dark grounds.
constexpr qreal kPlaceholderOpacity = 0.62;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

/// The editor inside the box: Return, Tab and paste rules, the wheel
/// hand-over and the ellipsis at the line limit.
class ResizingTextEdit : public QPlainTextEdit {
public:
    explicit ResizingTextEdit(ResizingTextView* owner) : QPlainTextEdit(owner), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Hidden, but its range is still kept up to date: wheelEvent() and paintEvent() read and
        // set it.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A word longer than the line breaks anywhere, as in the measuring document.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // measuredTextHeight() counts no document margin, so one here would make the box too small
        // for its text.
        document()->setDocumentMargin(0);
        // The owner paints the background beneath; a filled viewport would cover it.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setUndoRedoEnabled(true);
    }

    // Each returns true when it has dealt with the key; false, or no action, leaves the key to the
    // rules below.
    std::function<bool()> onNewline, onTab, onBacktab;
    // Up while setText() replaces the document, so that the owner's textChanged handler skips the
    // change.
    bool settingText = false;

    /// True when the text needs more lines than the limit allows.
    bool exceedsLimit() const
    {
        const int limit = m_owner->m_lineLimit;
        if (limit <= 0)
            return false;
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            // Counts wrapped lines, not paragraphs: with a limit of 3, two paragraphs of two lines
            // each make 4 and exceed it. A block not laid out yet has no lines and counts as one.
            lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
            if (lines > limit)
                return true;
        }
        return false;
    }

protected:
    bool event(QEvent* event) override
    {
        // Tab is taken here because QWidget::event() may use it to move the focus before
        // keyPressEvent() sees it.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Shift and the keypad flag don't matter here; Tab with Ctrl, Alt or Meta goes on to
            // the base class.
            const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
            if (others == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with Shift counts as the
                // same.
                const bool backwards = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
                const auto& action = backwards ? onBacktab : onTab;
                if (action && action())
                    return true;
                // Shift+Tab never types anything: it goes back, as it does
                // from every other field.
                if (m_owner->m_tabMovesFocus || backwards) {
                    m_owner->focusNextPrevChild(!backwards);
                    return true;
                }
                if (!backwards)
                    insertPlainText(QStringLiteral("\t"));
                return true;
            }
        }
        return QPlainTextEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Only the unmodified key is caught, on the keypad as well. With Shift, for one, the base
        // class may add a break, which the owner's textChanged handler takes out again where
        // breaks are not allowed.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (onNewline && onNewline())
                return;
            if (!m_owner->m_newLines)
                return; // a line feed is refused
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (m_owner->m_newLines || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        // Stripping before the insertion leaves the rest of the document and its undo history
        // alone, unlike the clean-up in the textChanged handler.
        insertPlainText(withoutLineBreaks(source->text()));
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A box that hugs its text, or text that fits, does not scroll: the
        // page around it does.
        if (!m_owner->m_scrollable || verticalScrollBar()->maximum() == 0) {
            // An ignored wheel event travels on to the parent widget.
            event->ignore();
            return;
        }
        QPlainTextEdit::wheelEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        // The caret starts at the beginning with nothing selected; a click
        // then places it where it landed.
        QTextCursor start = textCursor();
        start.setPosition(0);
        setTextCursor(start);
        m_owner->onFocusChanged(true);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        QPointer<ResizingTextEdit> self(this);
        // Waits a turn, so a focus that comes straight back finds the caret where it was. Moving
        // the caret to the start also scrolls to the first line.
        QTimer::singleShot(0, this, [self] {
            if (!self || self->hasFocus())
                return;
            QTextCursor start = self->textCursor();
            start.setPosition(0);
            self->setTextCursor(start);
        });
        m_owner->onFocusChanged(false);
        // paintEvent() chooses between the full and the cut text by the focus, so losing it needs
        // a repaint.
        viewport()->update();
    }

    void paintEvent(QPaintEvent* event) override
    {
        // While the field has the focus the whole text is painted, so that lines past the limit
        // can be reached and edited.
        if (hasFocus() || !exceedsLimit()) {
            QPlainTextEdit::paintEvent(event);
            return;
        }
        // Cut text shows from its first line.
        if (verticalScrollBar()->value() != 0) {
            verticalScrollBar()->setValue(0);
            return; // the scroll repaints
        }
        paintTruncated();
    }

private:
    /// The first lines as laid out, the last permitted one cut with an ellipsis.
    void paintTruncated()
    {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Text));
        p.setFont(font());
        const int limit = m_owner->m_lineLimit;
        const QPointF offset = contentOffset();
        int drawn = 0;
        for (QTextBlock block = document()->begin(); block.isValid() && drawn < limit; block = block.next()) {
            QTextLayout* layout = block.layout();
            if (!layout)
                continue;
            // Block geometry is in document coordinates; the content offset brings it into the
            // viewport, scrolling included.
            const QPointF origin = blockBoundingGeometry(block).topLeft() + offset;
            for (int i = 0; i < layout->lineCount() && drawn < limit; ++i, ++drawn) {
                const QTextLine line = layout->lineAt(i);
                if (drawn + 1 < limit) {
                    line.draw(&p, origin);
                    continue;
                }
                // The rest of the text on one line, elided at the width.
                const int from = block.position() + line.textStart();
                // Positions in the document match indexes in the plain text, since a block's end
                // counts as one character in both. Later paragraphs are included, and their breaks
                // become spaces so that they join on the one line.
                QString rest = document()->toPlainText().mid(from);
                rest.replace(QChar(QChar::ParagraphSeparator), QLatin1Char(' '));
                rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
                const QString cut = p.fontMetrics().elidedText(rest, Qt::ElideRight, viewport()->width());
                const QRectF at(origin.x(), origin.y() + line.y(), viewport()->width(), line.height());
                p.drawText(at, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cut);
            }
        }
    }

    ResizingTextView* m_owner;
};

ResizingTextView::ResizingTextView(QWidget* parent) : WidgetBase(parent)
{
    m_edit = new ResizingTextEdit(this);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_edit->settingText)
            return;
        if (!m_newLines) {
            const QString text = m_edit->toPlainText();
            if (text.contains(QLatin1Char('\n'))) {
                // Text that arrived by other paths (a drop, an input method).
                const QSignalBlocker block(m_edit);
                // The blocker keeps this replacement from entering the handler again; the emit
                // below reports the stripped text once. setPlainText() also clears the undo
                // history, and the caret goes to the end.
                m_edit->setPlainText(withoutLineBreaks(text));
                m_edit->moveCursor(QTextCursor::End);
            }
        }
        // The size hints depend on the text, so the layout has to ask again after an edit.
        updateGeometry();
        emit textChanged(m_edit->toPlainText());
    });
    m_ringAnimation = new QVariantAnimation(this);
    m_ringAnimation->setDuration(200);
    m_ringAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The value runs from 0 to 1 and is both the strength of the ring and its progress towards the
    // box's size.
    connect(m_ringAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ring = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont font13 = font();
    font13.setPixelSize(13);
    m_edit->setFont(font13);
    refresh();
}

ResizingTextView::~ResizingTextView() = default;

QPlainTextEdit* ResizingTextView::editor() const
{
    return m_edit;
}

QString ResizingTextView::text() const
{
    return m_edit->toPlainText();
}

void ResizingTextView::setText(const QString& text)
{
    // A binding often hands back the text just reported; replacing it with itself would cost the
    // undo history.
    if (text == m_edit->toPlainText())
        return;
    // The user's selection stays where it still fits the new text.
    const QTextCursor before = m_edit->textCursor();
    // setPlainText() emits textChanged before it returns, so the flag has to surround this one
    // call.
    m_edit->settingText = true;
    m_edit->setPlainText(text);
    m_edit->settingText = false;
    QTextCursor after = m_edit->textCursor();
    const int length = int(text.size());
    after.setPosition(std::min(before.anchor(), length));
    after.setPosition(std::min(before.position(), length), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(after);
    updateGeometry();
    update();
}

void ResizingTextView::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    m_edit->setPlaceholderText(placeholder);
}

void ResizingTextView::setEditable(bool editable)
{
    m_editable = editable;
    refresh();
}

void ResizingTextView::setScrollable(bool scrollable)
{
    m_scrollable = scrollable;
    refresh();
}

void ResizingTextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    refresh();
}

void ResizingTextView::setLineLimit(int lines)
{
    // Zero means no limit, and a negative number is taken as zero.
    m_lineLimit = std::max(0, lines);
    refresh();
}

void ResizingTextView::setTextFont(const QFont& font)
{
    m_edit->setFont(font);
    refresh();
}

void ResizingTextView::setCanHaveNewLineCharacters(bool allowed)
{
    // Text already in the box keeps its breaks until the next edit, when the textChanged handler
    // strips them.
    m_newLines = allowed;
    refresh();
}

void ResizingTextView::setReservesNextLine(bool reserves)
{
    m_reservesNextLine = reserves;
    refresh();
}

void ResizingTextView::setForegroundColor(std::optional<QColor> color)
{
    // The colour lives in the editor's palette, hence refresh(); background and stroke are read
    // while painting and need only update(). An empty optional brings back the default for the
    // light or dark appearance.
    m_foreground = color;
    refresh();
}

void ResizingTextView::setBackgroundColor(std::optional<QColor> color)
{
    m_background = color;
    update();
}

void ResizingTextView::setStrokeColor(std::optional<QColor> color)
{
    m_stroke = color;
    update();
}

void ResizingTextView::setGreedyWidth(bool greedy)
{
    m_greedy = greedy;
    refresh();
}

void ResizingTextView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void ResizingTextView::setContentPadding(const QMargins& padding)
{
    m_padding = padding;
    refresh();
}

void ResizingTextView::setShowsFocusRing(bool shows)
{
    m_showsRing = shows;
    update();
}

void ResizingTextView::setFocusesNextByTab(bool moves)
{
    // Read at each Tab press, so there is nothing to refresh.
    m_tabMovesFocus = moves;
}

void ResizingTextView::setOnInsertNewline(std::function<bool()> action)
{
    m_edit->onNewline = std::move(action);
}

void ResizingTextView::setOnTab(std::function<bool()> action)
{
    m_edit->onTab = std::move(action);
}

void ResizingTextView::setOnBacktab(std::function<bool()> action)
{
    m_edit->onBacktab = std::move(action);
}

bool ResizingTextView::isTruncated() const
{
    // Goes by the number of lines alone: it stays true while the field has the focus and shows its
    // text uncut.
    return m_edit->exceedsLimit();
}

bool ResizingTextView::isDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor ResizingTextView::effectiveForeground() const
{
    if (m_foreground)
        return *m_foreground;
    return isDark() ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.8f);
}

QColor ResizingTextView::effectiveBackground() const
{
    if (m_background)
        return *m_background;
    return isDark() ? QColor::fromRgbF(0, 0, 0, 0.12f) : QColor::fromRgbF(1, 1, 1, 0.7f);
}

QColor ResizingTextView::effectiveStroke() const
{
    if (m_stroke)
        return *m_stroke;
    return isDark() ? QColor::fromRgbF(1, 1, 1, 0.1f) : QColor::fromRgbF(0, 0, 0, 0.15f);
}

QMargins ResizingTextView::padding() const
{
    // Read-only text has no chrome, so it needs neither padding nor room for the ring and fills
    // the whole widget.
    if (!m_editable)
        return {};
    return m_padding + QMargins(kRingOutset, kRingOutset, kRingOutset, kRingOutset);
}

void ResizingTextView::refresh()
{
    // Must come before the flags below: setReadOnly() sets interaction flags of its own and would
    // overwrite them.
    m_edit->setReadOnly(!m_editable);
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (m_editable)
        flags = Qt::TextEditorInteraction;
    else if (m_selectable)
        flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    m_edit->setTextInteractionFlags(flags);
    // Text that can be neither edited nor selected is skipped by Tab and by clicks.
    m_edit->setFocusPolicy(m_editable || m_selectable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, effectiveForeground());
    // Half the text's strength, but never under what still reads at 4.5:1.
    const qreal textAlpha = effectiveForeground().alphaF();
    // For the default light text at 0.8, half is 0.4, raised to 0.62. A text at 0.5 keeps its
    // placeholder at 0.5, since the placeholder is never stronger than the text.
    p.setColor(QPalette::PlaceholderText,
               withAlpha(effectiveForeground(), std::min(textAlpha, std::max(textAlpha * 0.5, kPlaceholderOpacity))));
    // Set on the editor, not on this view: a palette change of the view comes back through
    // changeEvent() and would call refresh() again.
    m_edit->setPalette(p);
    setSizePolicy(m_greedy ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  m_editable && m_scrollable ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    // setSizePolicy() with two policies builds a fresh one without the height-for-width flag, and
    // without that flag layouts would not call heightForWidth().
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_edit->setGeometry(rect().marginsRemoved(padding()));
    updateGeometry();
    update();
}

qreal ResizingTextView::measuredTextHeight(int textWidth) const
{
    // A layout of its own, made the way the editor lays out its lines: the
    // shown text is never laid out by a size question.
    const QString text = m_edit->toPlainText();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    int lines = 0;
    // An empty text is measured as one space, so the box keeps the height of a line. An empty
    // paragraph also takes a line.
    for (const QString& paragraph : (text.isEmpty() ? QStringLiteral(" ") : text).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, m_edit->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            // In a box narrower than its padding the width would be zero or negative; 1 px keeps
            // the layout going.
            line.setLineWidth(std::max(1, textWidth));
            // Checked before the height is added: with a limit of 2, the third line is created but
            // not counted.
            if (m_lineLimit > 0 && lines >= m_lineLimit)
                break;
            height += line.height();
            ++lines;
        }
        layout.endLayout();
        if (m_lineLimit > 0 && lines >= m_lineLimit)
            break;
    }
    // Rounded up, so that 33.2 px becomes 34 and the last line is not cut by a fraction.
    return std::ceil(height);
}

int ResizingTextView::heightForWidth(int width) const
{
    const QMargins pad = padding();
    // The text gets the width within the padding. At a width of 200 with 10 px on each side it is
    // measured at 180; a height of 34 then gives 54, or 74 with the reserved line.
    const qreal text = measuredTextHeight(width - pad.left() - pad.right());
    const int room = m_editable && m_newLines && m_reservesNextLine ? 20 : 0; // for the next line before it is typed
    return int(text) + pad.top() + pad.bottom() + room;
}

QSize ResizingTextView::sizeHint() const
{
    const QMargins pad = padding();
    int width = 240;
    if (!m_greedy) {
        const QFontMetrics metrics(m_edit->font());
        int longest = metrics.horizontalAdvance(QLatin1Char(' '));
        for (const QString& line : m_edit->toPlainText().split(QLatin1Char('\n')))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        // The longest unwrapped line plus 2 px, at most 480, then the padding: 100 gives 102 and
        // 900 gives 480, where the text wraps. The 240 of a greedy box includes its padding.
        width = std::min(longest + 2, 480) + pad.left() + pad.right();
    }
    return {width, heightForWidth(width)};
}

QSize ResizingTextView::minimumSizeHint() const
{
    const QMargins pad = padding();
    // Before the first layout the widget may have no width, so the hint's width stands in for it.
    return {pad.left() + pad.right() + 20, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void ResizingTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editor is in no layout; here and in refresh() it is placed by hand, and both must use
    // padding(), as the height calculation does.
    m_edit->setGeometry(rect().marginsRemoved(padding()));
}

void ResizingTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The default colours follow the appearance at once.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void ResizingTextView::onFocusChanged(bool focused)
{
    // A loss is reported at once, and only if a gain was reported before, so the two signals come
    // in pairs.
    if (!focused) {
        // Gone at once, without animation.
        m_ringAnimation->stop();
        m_ring = 0;
        if (m_focused) {
            m_focused = false;
            emit focusedChanged(false);
        }
        update();
        return;
    }
    QPointer<ResizingTextView> self(this);
    // A gain is reported a turn later and only if the focus is still there, so a focus that just
    // passes through emits nothing.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_edit->hasFocus() || self->m_focused)
            return;
        self->m_focused = true;
        emit self->focusedChanged(true);
        self->m_ringAnimation->stop();
        // Starts from the current strength, which a loss of focus sets back to 0.
        self->m_ringAnimation->setStartValue(self->m_ring);
        self->m_ringAnimation->setEndValue(1.0);
        self->m_ringAnimation->start();
    });
}

void ResizingTextView::paintEvent(QPaintEvent*)
{
    if (!m_editable)
        return; // read-only text has no chrome
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box stays inside the widget by kRingOutset, the same margin padding() adds; the ring is
    // drawn partly in it.
    const QRectF box = QRectF(rect()).adjusted(kRingOutset, kRingOutset, -kRingOutset, -kRingOutset);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    p.fillPath(shape, effectiveBackground());
    // A hairline inside the edge.
    QPainterPath edge;
    // A 0.5 px pen centred 0.25 px inside covers exactly the outermost half pixel of the box. The
    // radius shrinks by the same amount, but not below 0.
    const QRectF inner = box.adjusted(0.25, 0.25, -0.25, -0.25);
    edge.addRoundedRect(inner, std::max<qreal>(0, m_cornerRadius - 0.25), std::max<qreal>(0, m_cornerRadius - 0.25));
    p.setPen(QPen(effectiveStroke(), 0.5));
    p.drawPath(edge);

    if (m_showsRing && m_ring > 0) {
        // Fades in while shrinking from 103 % to the box's size.
        const qreal scale = 1.03 - 0.03 * m_ring;
        p.save();
        // Moving the origin to the centre and back makes the ring shrink evenly from all sides,
        // not towards the top left corner.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(float(0.5 * m_ring));
        p.setPen(QPen(accent, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
    }
}

} // namespace velm
