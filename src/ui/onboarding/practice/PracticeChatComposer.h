#pragma once

#include <QAbstractButton>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

namespace velm {

class AuroraView;
class SpringAnimation;

/// The practice chat's round send button: accent-filled with a white arrow
/// when there is something to send, else grey and inert. It pops from 0.85
/// to full size when a dictation lands and shrinks to 0.96 while pressed.
class PracticeSendButton : public ButtonBase {
    Q_OBJECT
public:
    explicit PracticeSendButton(QWidget* parent = nullptr);

    void setCanSend(bool canSend);
    bool canSend() const { return m_canSend; }
    /// What assistive technology calls it while it can send (it is silent otherwise).
    void setLabel(const QString& label);
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    /// Drops to 0.85 and springs back (response 0.35 s, damping 0.6).
    void pop();
    qreal popScale() const { return m_popScale; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_canSend = false;
    bool m_reduceMotion = false;
    qreal m_popScale = 1;
    QString m_label = QStringLiteral("Send");
    SpringAnimation* m_spring;
};

/// The practice chat's message field: a rounded field that grows with its
/// text up to six lines (then scrolls), a placeholder while empty and not
/// focused, the send button in its corner, a focus ring, and the aurora
/// blinking inside it. Return sends, Shift+Return breaks the line.
class PracticeChatComposer : public WidgetBase {
    Q_OBJECT
public:
    explicit PracticeChatComposer(QWidget* parent = nullptr);

    QPlainTextEdit& editor() const { return *m_editor; }
    PracticeSendButton& sendButton() const { return *m_send; }
    AuroraView* blink() const { return m_blink; }

    void setRadius(qreal radius);
    void setPlaceholder(const QString& text);
    void setCanSend(bool canSend);
    void setFocusRing(bool shown);
    /// Shows a fresh aurora inside the field, or removes it.
    void setBlinkShown(bool shown);
    bool isPlaceholderShown() const;
    bool isFocusRingShown() const { return m_ring; }
    /// The height for the current text and width: at least 32, six lines at most.
    int preferredHeight() const;

    static constexpr int kMaxLines = 6;

signals:
    void sendRequested();
    void heightChanged(int height);
    void focusChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshHeight();
    void refreshPlaceholder();
    void placeChildren();

    qreal m_radius = 16;
    bool m_canSend = false;
    bool m_ring = false;
    QPlainTextEdit* m_editor;
    QLabel* m_placeholder;
    PracticeSendButton* m_send;
    QWidget* m_rim;
    AuroraView* m_blink = nullptr;
};

} // namespace velm
