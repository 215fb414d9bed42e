/*
 * Declares the widget that puts a typing test on screen: it points to a session for the run, a
 * line edit for the keystrokes and the buttons around them. The accessors expose these parts, so a
 * caller can drive a test without reaching into private fields. closeRequested() is how the sheet
 * asks its host to close; TypingSpeedTestOverlay connects it to its own close().
 */
#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLineEdit;
class QPushButton;
class QAbstractButton;

namespace velm {

class SecondTicker;
class TypingSpeedTestSession;
class UserDefaults;

/// The typing-speed test: the sample coloured as the user types into a
/// hidden field, the clock from the first keystroke, the results, and Save,
/// which stores the measured speed under "typingWPM".
class TypingSpeedSheet : public WidgetBase {
    Q_OBJECT
public:
    // TypingSpeedTestOverlay takes the host width less 48, at least 320 and at most this: a host
    // 500 wide gives 452, one 700 wide gives 560.
    static constexpr int kMaxWidth = 560;
    static constexpr int kHeight = 314;

    TypingSpeedSheet(UserDefaults& defaults, SecondTicker* ticker = nullptr, QWidget* parent = nullptr);

    TypingSpeedTestSession& session() const { return *m_session; }
    QLineEdit* input() const { return m_input; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    QAbstractButton* shuffleButton() const { return m_shuffle; }

    void saveResult();
    void cancelTest();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF textBox() const;
    void refresh();
    void paintSample(QPainter& painter, const QRectF& box);
    void paintResults(QPainter& painter, const QRectF& box);

    // Held by reference, so the defaults must outlive the sheet.
    UserDefaults& m_defaults;
    TypingSpeedTestSession* m_session;
    QLineEdit* m_input;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QAbstractButton* m_shuffle;
    QAbstractButton* m_restart;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace velm
