#pragma once

#include <QLineEdit>

#include <functional>

namespace velm {

/// The single-line text input of every form and picker: a frameless line
/// edit that draws no chrome of its own (its owner draws it) and gives the
/// owner exact control of the keys. Return runs `onSubmit`; Escape runs
/// `onCancel` (optionally clearing the text first); Tab and Shift+Tab can be
/// taken over; Ctrl+F and modified Return are left to the window's other
/// shortcuts. The text and the focus are two-way bindings: `valueChanged`
/// reports the user's edits and `setValue` brings the model's text, neither
/// while an input method is composing; `setFocused` requests or drops the
/// focus (one focus call per event-loop turn, applied once the field is
/// shown and enabled) and `focusedChanged` reports it on a later turn.
/// Main thread only.
class PlainInputField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool focused READ isFocused WRITE setFocused NOTIFY focusedChanged)
public:
    explicit PlainInputField(QWidget* parent = nullptr);

    /// The model's text: shown unless an input-method composition is in
    /// progress; while the field is being edited the caret goes to the end.
    void setValue(const QString& text);

    bool isFocused() const { return m_focused; }
    /// Requests (true) or drops (false) the focus. A drop only takes the
    /// focus from this field; another control's focus is left alone.
    void setFocused(bool focused);

    /// Actions of the owner; absent ones leave the key to the usual handling.
    void setOnSubmit(std::function<void()> action) { m_onSubmit = std::move(action); }
    void setOnCancel(std::function<void()> action) { m_onCancel = std::move(action); }
    /// True: the first Escape on a non-empty field only clears it.
    void setClearsOnFirstCancel(bool clears) { m_clearsOnFirstCancel = clears; }
    /// Tab and Shift+Tab: true means handled; false moves the focus on.
    void setOnTab(std::function<bool()> action) { m_onTab = std::move(action); }
    void setOnBacktab(std::function<bool()> action) { m_onBacktab = std::move(action); }

    void setTextColor(const QColor& color);
    void setPlaceholderColor(const QColor& color);

    /// True while an input method shows uncommitted (preedit) text.
    bool isComposing() const { return m_composing; }
    /// How many times the field asked for the focus; one per turn at most.
    int focusAttempts() const { return m_focusAttempts; }

    /// True for the keys the field declines so that the window's shortcuts
    /// get them: Return or Enter with any modifier, and Ctrl+F.
    static bool passesKeyThrough(const QKeyEvent& event);

signals:
    /// The user changed the text (typing, paste, a committed composition,
    /// the clear-first Escape). Never emitted for a preedit.
    void valueChanged(const QString& text);
    void focusedChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyRequestedFocus();
    void reportFocus(bool focused);
    bool handleTab(bool backwards);
    void reportValue();

    std::function<void()> m_onSubmit;
    std::function<void()> m_onCancel;
    std::function<bool()> m_onTab;
    std::function<bool()> m_onBacktab;
    bool m_clearsOnFirstCancel = false;
    bool m_focused = false;
    bool m_focusRequested = false;
    bool m_focusScheduled = false;
    bool m_composing = false;
    int m_focusAttempts = 0;
    QString m_reported; ///< the text the binding holds
};

} // namespace velm
