#include "ui/recording/AgentComposerField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWindow>

namespace velm {

AgentComposerField::AgentComposerField(QWidget* parent) : QPlainTextEdit(parent), m_placeholder(new QLabel(this))
{
    setObjectName(QStringLiteral("AgentComposerField"));
    setAccessibleName(tr("Reply to the agent"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as in every one-field form; a tab
    // character has no meaning in a reply.
    setTabChangesFocus(true);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    document()->setDocumentMargin(kTextInset);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_placeholder->setFont(font);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyColors();
    connect(this, &QPlainTextEdit::textChanged, this, &AgentComposerField::textWasChanged);
}

void AgentComposerField::applyColors()
{
    QPalette labelPalette = m_placeholder->palette();
    labelPalette.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    m_placeholder->setPalette(labelPalette);
    // The draft is written in the label colour of the window, light or dark.
    // No fill: the window's plate shows through.
    const QColor label = palette().color(QPalette::WindowText);
    if (palette().color(QPalette::Text) != label || palette().color(QPalette::Base) != Qt::transparent) {
        QPalette own = palette();
        own.setColor(QPalette::Text, label);
        own.setColor(QPalette::Base, Qt::transparent);
        setPalette(own);
    }
}

void AgentComposerField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

bool AgentComposerField::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    // A window's activation reaches its child widgets as WindowActivate.
    if (event->type() == QEvent::WindowActivate && m_focusOnActivation) {
        m_focusOnActivation = false;
        takeFocusOnce();
    }
    return handled;
}

QMenu* AgentComposerField::contextMenuWithoutReadingClipboard(const QPoint& position)
{
    m_clipboardAssumedPastable = true;
    QMenu* menu = createStandardContextMenu(position);
    m_clipboardAssumedPastable = false;
    return menu;
}

bool AgentComposerField::canInsertFromMimeData(const QMimeData* source) const
{
    // Asking the clipboard's data for its formats waits for its owner.
    if (m_clipboardAssumedPastable && source == QGuiApplication::clipboard()->mimeData())
        return true;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void AgentComposerField::setPlaceholder(const QString& text)
{
    if (m_placeholder->text() == text)
        return;
    m_placeholder->setText(text);
    placePlaceholder();
}

void AgentComposerField::placePlaceholder()
{
    // Where the first character of the text starts, so that typing replaces
    // the placeholder in place.
    const int left = kTextInset + 1;
    m_placeholder->move(viewport()->geometry().left() + left, viewport()->geometry().top() + kTextInset);
    m_placeholder->setFixedWidth(std::max(0, viewport()->width() - left - kTextInset));
    m_placeholder->setFixedHeight(m_placeholder->heightForWidth(m_placeholder->width()));
}

void AgentComposerField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    placePlaceholder();
}

QString AgentComposerField::placeholder() const
{
    return m_placeholder->text();
}

bool AgentComposerField::placeholderShown() const
{
    return !m_placeholder->isHidden();
}

void AgentComposerField::showText(const QString& text, qsizetype caret)
{
    const QString current = toPlainText();
    m_programmatic = true;
    if (current != text) {
        // Only the differing middle is replaced: streamed dictation into a
        // long draft stays cheap, and the undo steps stay small.
        qsizetype head = 0;
        const qsizetype shorter = std::min(current.size(), text.size());
        while (head < shorter && current[head] == text[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && current[current.size() - 1 - tail] == text[text.size() - 1 - tail])
            ++tail;
        // Never split a surrogate pair at either end of the replaced range.
        if (head > 0 && head < text.size() && text[head].isLowSurrogate())
            --head;
        if (tail > 0 && text.size() - tail > head && text[text.size() - tail].isLowSurrogate())
            --tail;
        // The edited paragraph keeps its shaped glyphs: the caret, the scroll
        // and the paint of this update each measure it again, and reshaping
        // a long paragraph is most of an update's cost.
        keepShaped(document()->findBlock(int(head)));
        QTextCursor cursor(document());
        cursor.setPosition(int(head));
        cursor.setPosition(int(current.size() - tail), QTextCursor::KeepAnchor);
        cursor.insertText(text.mid(head, text.size() - tail - head));
    }
    QTextCursor caretCursor = textCursor();
    caretCursor.setPosition(int(std::clamp<qsizetype>(caret, 0, text.size())));
    keepShaped(caretCursor.block());
    setTextCursor(caretCursor);
    ensureCursorVisible();
    m_placeholder->setVisible(text.isEmpty());
    m_programmatic = false;
}

void AgentComposerField::keepShaped(const QTextBlock& block)
{
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr)
        layout->setCacheEnabled(true);
}

qsizetype AgentComposerField::caretPosition() const
{
    return textCursor().position();
}

void AgentComposerField::takeFocusOnce()
{
    if (m_hasFocused || !isVisible())
        return;
    m_hasFocused = true;
    setFocus(Qt::OtherFocusReason);
}

void AgentComposerField::takeKeyboard(Qt::FocusReason reason)
{
    if (!isVisible())
        return;
    if (QWindow* handle = window()->windowHandle()) {
        if (handle->flags() & Qt::WindowDoesNotAcceptFocus) {
            // Changed on the native window only: the widget keeps its own
            // flags, so the window is not made anew (and not unmapped).
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            m_letWindowTakeFocus = true;
        }
        handle->requestActivate();
    }
    m_hasFocused = true;
    m_focusOnActivation = false;
    setFocus(reason);
}

void AgentComposerField::restoreDeclinedFocus()
{
    if (!m_letWindowTakeFocus)
        return;
    m_letWindowTakeFocus = false;
    if (QWindow* handle = window()->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
}

void AgentComposerField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !hasFocus())
        takeKeyboard(Qt::MouseFocusReason);
    QPlainTextEdit::mousePressEvent(event);
}

bool AgentComposerField::isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

void AgentComposerField::keyPressEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyPressEvent(event);
    // A line break typed at the end: the new empty line, and the inset below
    // it, come into view (the field's own scrolling stops a line short).
    if (event->text() == u"\r" && caretPosition() == toPlainText().size())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // After the field's own handling, so the caret has already moved.
    if (isNavigationKey(event->key()))
        emit navigationKeyPressed();
}

void AgentComposerField::textWasChanged()
{
    const QString text = toPlainText();
    m_placeholder->setVisible(text.isEmpty());
    if (m_programmatic)
        return;
    emit userEdited(text, caretPosition());
}

} // namespace velm
