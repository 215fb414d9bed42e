#include "ui/kit/InlineTextField.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/InlineTextFieldAccessible.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/text/PlainInputField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace velm {

namespace {

QToolButton* symbolButton(const QString& symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QPixmap::fromImage(
        SymbolIcons::image(symbol, 12, parent->palette().color(QPalette::WindowText), parent->devicePixelRatioF()))));
    return button;
}

} // namespace

InlineTextField::InlineTextField(const QString& text, QWidget* parent) : WidgetBase(parent), m_text(text)
{
    KitAccessibility::registerInterface("velm::InlineTextField", [](QObject* object) -> QAccessibleInterface* {
        return new InlineTextFieldAccessible(static_cast<QWidget*>(object));
    });
    setAttribute(Qt::WA_Hover);
    // A Tab stop of its own: Space or Return starts the edit, as a click does.
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // The row's own padding: 4 at the sides, 2 above and below.
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_editor = new PlainInputField(this);
    m_editor->installEventFilter(this);
    m_editor->setOnSubmit([this] { commit(); });
    m_editor->setOnCancel([this] { cancel(); });
    connect(m_editor, &QLineEdit::textEdited, this, [this] { refresh(); });
    m_confirm = symbolButton(QStringLiteral("checkmark"), this);
    m_cancel = symbolButton(QStringLiteral("xmark"), this);
    m_confirm->setAccessibleName(tr("Save name"));
    m_cancel->setAccessibleName(tr("Cancel rename"));
    connect(m_confirm, &QToolButton::clicked, this, &InlineTextField::commit);
    connect(m_cancel, &QToolButton::clicked, this, &InlineTextField::cancel);
    row->addWidget(m_label);
    row->addWidget(m_editor);
    row->addWidget(m_confirm);
    row->addWidget(m_cancel);
    row->addStretch();
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(180);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_highlight = v.toDouble();
        update();
    });
    KitFocusRing::attach(this, 4)->followFocusOf(m_editor);
    refresh();
}

void InlineTextField::setText(const QString& text)
{
    m_text = text;
    refresh();
}

void InlineTextField::store(const QString& text)
{
    const bool changed = text != m_text;
    m_text = text;
    if (changed)
        emit textChanged(text);
}

void InlineTextField::refresh()
{
    m_label->setText(m_text);
    m_label->setVisible(!m_editing);
    setFocusPolicy(m_disabled ? Qt::NoFocus : Qt::StrongFocus);
    m_editor->setVisible(m_editing && !m_disabled);
    // The buttons keep their place while hidden; disabled fields have none.
    for (QToolButton* b : {m_confirm, m_cancel}) {
        QSizePolicy policy = b->sizePolicy();
        policy.setRetainSizeWhenHidden(!m_disabled);
        b->setSizePolicy(policy);
        b->setVisible(m_editing && !m_disabled);
    }
    if (m_editing) {
        // As wide as the text being typed, one space at least.
        const QString sizing = m_editor->text().isEmpty() ? QStringLiteral(" ") : m_editor->text();
        m_editor->setFixedWidth(m_editor->fontMetrics().horizontalAdvance(sizing) + 6);
    }
    const qreal target = (m_hovering || m_editing) && !m_disabled ? 1.0 : 0.0;
    if (m_editing || m_disabled) {
        m_hoverAnimation->stop();
        m_highlight = target;
    }
    update();
}

void InlineTextField::setDisabled(bool disabled)
{
    if (disabled && m_editing)
        commit();
    m_disabled = disabled;
    refresh();
}

void InlineTextField::startEditing()
{
    if (m_disabled || m_editing)
        return;
    m_original = m_text;
    m_editor->setText(m_text);
    // The field a screen reader lands in is named as the control it replaces.
    m_editor->setAccessibleName(accessibleName().isEmpty() ? m_text : accessibleName());
    setEditing(true);
    QTimer::singleShot(0, m_editor, [this] {
        if (m_editing)
            m_editor->setFocus(Qt::MouseFocusReason);
    });
}

void InlineTextField::commit()
{
    if (!m_editing)
        return;
    const QString typed = m_editor->text();
    const bool keyboard = m_editor->hasFocus();
    store(typed.trimmed().isEmpty() ? m_original : typed);
    setEditing(false);
    keepKeyboard(keyboard);
}

void InlineTextField::cancel()
{
    if (!m_editing)
        return;
    const bool keyboard = m_editor->hasFocus();
    store(m_original);
    setEditing(false);
    keepKeyboard(keyboard);
}

void InlineTextField::keepKeyboard(bool hadKeyboard)
{
    // Return or Escape in the field leaves the keyboard on the field, not
    // nowhere once the editor hides. The key that ended the edit goes on to
    // this field as the editor's parent: it must not start another edit.
    if (hadKeyboard && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::OtherFocusReason);
        m_endingKey = true;
        QTimer::singleShot(0, this, [this] { m_endingKey = false; });
    }
}

void InlineTextField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!m_editing && !m_endingKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        startEditing();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InlineTextField::setEditing(bool editing)
{
    m_editing = editing;
    refresh();
}

void InlineTextField::setHovering(bool hovering)
{
    if (m_editing || m_disabled)
        return; // not followed while editing
    m_hovering = hovering;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_highlight);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void InlineTextField::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (!m_editing)
        startEditing();
}

void InlineTextField::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void InlineTextField::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

bool InlineTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::ShortcutOverride && m_editing) {
            // Escape cancels the edit; a window's Escape shortcut (closing
            // the sheet around the field) must not take it first.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && m_editing) {
            // Losing the focus keeps the edit, like confirming. A click on the
            // cross takes no focus, so it still cancels.
            commit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InlineTextField::paintEvent(QPaintEvent*)
{
    if (m_highlight <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(float(0.14 * m_highlight));
    // Behind the padded text (or field), not the buttons.
    const QWidget* content = m_editing ? static_cast<QWidget*>(m_editor) : m_label;
    const QRect row = content->geometry().adjusted(-4, -2, 4, 2);
    p.fillPath(continuousRoundedRect(QRectF(row), 4), fill);
}

} // namespace velm
