#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

class WarningState;

/// The meeting window's warning, shown as a strip above the notes rather
/// than a card over them: it covers nothing and never takes the keyboard,
/// so what the user types goes on into the notes while it shows. Its
/// buttons (reached by a click or by Tab, never by a key meant for the
/// notes) run the warning's actions and take it away: "OK", or the
/// warning's own first button and, when it has one, its second. Main
/// thread only.
class MeetingWarningBanner : public WidgetBase {
    Q_OBJECT
public:
    /// `state` must outlive this.
    MeetingWarningBanner(WarningState& state, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* okButton() const { return m_ok; }
    /// The warning's second button; hidden when it has none.
    QPushButton* secondaryButton() const { return m_secondary; }

    /// The longest message shown (a reason may quote a whole server answer).
    static constexpr int kLongestMessage = 400;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();
    void stateChanged();
    void applyLook();

    WarningState& m_state;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_secondary = nullptr;
};

} // namespace velm
