#pragma once

#include "ui/text/PlainInputField.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace velm {

/// Click-to-edit text: shows the text with a hover highlight; a click turns
/// it into a field (focused on the next turn) with confirm and cancel
/// buttons. Return, the check mark, losing the focus or being disabled
/// commits (an all-blank edit restores the text it began with; otherwise the
/// text is stored exactly as typed); Escape or the cross restores the text
/// the edit began with. A Tab stop: Space or Return starts the edit, and the
/// keyboard comes back to the field when the edit ends. Main thread only.
class InlineTextField : public WidgetBase {
    Q_OBJECT
public:
    explicit InlineTextField(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isEditing() const { return m_editing; }
    bool isDisabled() const { return m_disabled; }
    void setDisabled(bool disabled);

    void startEditing();
    void commit();
    void cancel();

    PlainInputField* editor() const { return m_editor; }
    QToolButton* confirmButton() const { return m_confirm; }
    QToolButton* cancelButton() const { return m_cancel; }
    /// Opacity of the highlight behind the row (follows hover and editing).
    qreal highlight() const { return m_highlight; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool editing);
    void setHovering(bool hovering);
    void refresh();
    void store(const QString& text);
    void keepKeyboard(bool hadKeyboard);

    QString m_text;
    QString m_original;
    bool m_endingKey = false;
    bool m_editing = false;
    bool m_disabled = false;
    bool m_hovering = false;
    qreal m_highlight = 0;
    QLabel* m_label;
    PlainInputField* m_editor;
    QToolButton* m_confirm;
    QToolButton* m_cancel;
    QVariantAnimation* m_hoverAnimation;
};

} // namespace velm
