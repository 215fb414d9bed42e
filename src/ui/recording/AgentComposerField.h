#pragma once

#include <QPlainTextEdit>

#include <optional>

class QLabel;
class QMenu;
class QTextBlock;

namespace velm {

/// The reply composer's multi-line plain-text field: a placeholder label that
/// lets clicks through, the caret kept in view as the text grows at the end,
/// the focus taken once. Positions are the text's UTF-16 offsets. Writes of
/// the composer are told apart from the user's typing.
///
/// Its window declines the keyboard focus (keys the user types into another
/// application must never answer an agent): the field takes the keyboard
/// only on the user's own act, a click into it or the application's
/// shortcut, and gives the window's refusal back when it leaves the screen.
/// Main thread only.
class AgentComposerField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kTextInset = 16;

    explicit AgentComposerField(QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    QString placeholder() const;
    bool placeholderShown() const;
    /// The composer's own write: the text changes only where it differs,
    /// the caret goes to `caret`, and no `userEdited` follows.
    void showText(const QString& text, qsizetype caret);
    qsizetype caretPosition() const;
    /// Pastes `data` at the caret as the field's own paste from the
    /// clipboard would, as the user's edit.
    void pasteFrom(const QMimeData& data) { insertFromMimeData(&data); }
    /// The field's standard context menu, built without asking the clipboard
    /// whether it holds anything to paste (another program answers that, or
    /// never): its Paste is enabled while the field is editable.
    QMenu* contextMenuWithoutReadingClipboard(const QPoint& position);
    /// Takes the keyboard focus the first time it is asked while shown.
    void takeFocusOnce();
    /// Takes the focus once its window becomes active (the window is being
    /// activated for the reply while the field appears).
    void takeFocusOnActivation() { m_focusOnActivation = true; }
    bool hasTakenFocus() const { return m_hasFocused; }
    /// The user asked for the keyboard here: the window accepts the focus
    /// for now, is activated, and the field takes the focus.
    void takeKeyboard(Qt::FocusReason reason);
    /// The window declines the focus again, if the field let it in.
    void restoreDeclinedFocus();

    /// Whether `key` moves the caret in a way that re-anchors a dictation.
    static bool isNavigationKey(int key);

signals:
    void userEdited(const QString& text, qsizetype caret);
    /// A navigation key has moved the caret.
    void navigationKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void textWasChanged();
    void applyColors();
    void placePlaceholder();
    static void keepShaped(const QTextBlock& block);

    QLabel* m_placeholder;
    bool m_programmatic = false;
    bool m_hasFocused = false;
    bool m_focusOnActivation = false;
    bool m_letWindowTakeFocus = false;
    bool m_clipboardAssumedPastable = false;
};

} // namespace velm
