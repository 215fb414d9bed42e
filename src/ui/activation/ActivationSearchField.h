#pragma once

#include <QLineEdit>

#include <functional>

namespace velm {

/// Shared by the search field and the results panel of one component: the
/// panel installs its actions, the field calls them on Down, Up and Return.
/// Main thread only.
struct ActivationArrowKeyHandler {
    std::function<void()> onArrowDown;
    std::function<void()> onArrowUp;
    std::function<void()> onConfirm;
    /// Installed by nobody the field knows of; the field never calls it.
    std::function<void()> onEscape;
};

/// The activation search line: "App name or website URL", 13 points, no
/// frame. Return confirms the panel's row when the panel has installed its
/// action, else submits; Up and Down move the panel's focus and never the
/// caret; Escape gives up the focus and reports it. A click and every gain
/// of focus are reported after they have been handled. Main thread only.
class ActivationSearchField : public QLineEdit {
    Q_OBJECT
public:
    ActivationSearchField(ActivationArrowKeyHandler& handler, QWidget* parent = nullptr);

signals:
    /// Return without a confirm action.
    void submitted();
    /// Escape took the focus away.
    void blurred();
    /// A click into the field, or the field gained the focus.
    void clickedWhileFocused();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ActivationArrowKeyHandler& m_handler;
};

} // namespace velm
