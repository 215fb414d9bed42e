#include "ui/text/PlainInputField.h"
#include "util/ControlCharacters.h"

#include "ui/text/PlainInputFieldAccessible.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace velm {

namespace {

/// Keeps the text on one line: every line break of pasted or dropped text
/// becomes a space (a CR LF pair one space), and the caret keeps its place.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        if (std::none_of(input.cbegin(), input.cend(), [](QChar c) { return isLineBreak(c); }))
            return Acceptable;
        QString joined;
        joined.reserve(input.size());
        int newPosition = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('\r') && i + 1 < input.size() && input.at(i + 1) == QLatin1Char('\n')) {
                if (i < position)
                    --newPosition;
                continue; // the LF that follows becomes the space
            }
            joined += isLineBreak(c) ? QLatin1Char(' ') : c;
        }
        input = joined;
        position = std::clamp(newPosition, 0, int(input.size()));
        return Acceptable;
    }
};

} // namespace

PlainInputField::PlainInputField(QWidget* parent) : QLineEdit(parent)
{
    PlainInputFieldAccessible::install();
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    QFont font13 = font();
    font13.setPixelSize(13);
    setFont(font13);
    // No completion or prediction from the input method: the text is typed
    // as it stands, like the rest of the program's fields.
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    setValidator(new SingleLineValidator(this));
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_composing)
            reportValue();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmit)
            m_onSubmit();
    });
}

void PlainInputField::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void PlainInputField::setPlaceholderColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, color);
    setPalette(p);
}

void PlainInputField::setValue(const QString& value)
{
    if (m_composing)
        return;
    m_reported = value;
    if (value != text())
        setText(value); // puts the caret at the end
}

void PlainInputField::reportValue()
{
    if (text() == m_reported)
        return;
    m_reported = text();
    emit valueChanged(m_reported);
}

bool PlainInputField::passesKeyThrough(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers != Qt::NoModifier)
        return true;
    return event.key() == Qt::Key_F && modifiers == Qt::ControlModifier;
}

bool PlainInputField::handleTab(bool backwards)
{
    const auto& action = backwards ? m_onBacktab : m_onTab;
    return action && action();
}

bool PlainInputField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (passesKeyThrough(*key)) {
            event->ignore(); // the window's shortcut takes it
            return false;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Tab is seen here, before the widget moves the focus on.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (others == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool backwards = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            if (handleTab(backwards)) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void PlainInputField::keyPressEvent(QKeyEvent* event)
{
    if (passesKeyThrough(*event)) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!m_onCancel) {
            event->ignore(); // not consumed: the window may use it
            return;
        }
        event->accept();
        if (m_clearsOnFirstCancel && !text().isEmpty()) {
            clear();
            m_reported.clear();
            emit valueChanged(QString());
            return;
        }
        // The owner's cancel runs before the focus leaves, so that an owner
        // that commits on focus loss sees the cancel first.
        m_onCancel();
        if (hasFocus())
            clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlainInputField::inputMethodEvent(QInputMethodEvent* event)
{
    // The composition flag is set first, so that the text change of this
    // event is not reported while a preedit remains.
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    // Text committed together with a new preedit is reported when the
    // composition ends.
    if (!m_composing)
        reportValue();
}

void PlainInputField::setFocused(bool focused)
{
    m_focusRequested = focused;
    if (focused) {
        applyRequestedFocus();
        return;
    }
    if (hasFocus())
        clearFocus();
}

void PlainInputField::applyRequestedFocus()
{
    if (!m_focusRequested || !isEnabled() || !isVisible() || hasFocus() || m_focusScheduled)
        return;
    m_focusScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_focusScheduled = false;
        if (!m_focusRequested || !isEnabled() || !isVisible() || hasFocus())
            return;
        ++m_focusAttempts;
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
}

void PlainInputField::reportFocus(bool focused)
{
    // Reported on a later turn, and only when the value changes.
    QPointer<PlainInputField> self(this);
    QTimer::singleShot(0, this, [self, focused] {
        if (!self || self->m_focused == focused)
            return;
        self->m_focused = focused;
        self->m_focusRequested = focused;
        emit self->focusedChanged(focused);
    });
}

void PlainInputField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    reportFocus(true);
}

void PlainInputField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A composition does not survive the focus change; what it committed
    // reaches the binding now.
    if (m_composing) {
        m_composing = false;
        reportValue();
    }
    reportFocus(false);
}

void PlainInputField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    applyRequestedFocus();
}

void PlainInputField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyRequestedFocus();
}

} // namespace velm
