#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

/// The small panel that tells what keeps Velmorandine from reading and
/// typing into other applications, and offers the one fix the user can make
/// from here. Shows a confirmation once everything works.
class AccessibilityPermissionPanel : public WidgetBase {
    Q_OBJECT
public:
    enum class State {
        serviceMissing,   ///< the session has no accessibility service
        turnedOff,        ///< the service exists but accessibility is off
        cannotPostEvents, ///< the X server offers no way to type
        notAnswering,     ///< the service does not answer
        granted,          ///< everything works
    };

    explicit AccessibilityPermissionPanel(QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }

    /// The texts shown, for tests and the view gallery.
    QString explanationText() const;
    QString actionText() const;

Q_SIGNALS:
    /// The user asked to turn accessibility on (or to check again).
    void actionRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = State::turnedOff;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_granted = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace velm
