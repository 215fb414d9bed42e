#pragma once

#include <QMessageBox>

#include <functional>
#include <optional>

class QAbstractButton;
class QString;
class QWidget;

namespace velm {

class GlassWindowShape;

/// A window-modal question drawn in the kit's look rather than by the window
/// manager: a frameless rounded card of the kit's raised surface with a
/// hairline edge (see-through corners and a soft shadow with a compositor,
/// cut to the card without one), its text inset evenly, its title in
/// bold over the message, no icon, and buttons of the caller's own (a
/// destructive one in red). Escape answers with the escape button; the
/// default button has the keyboard focus when the question comes up, so
/// callers make the safe answer the default. Deletes itself when closed.
/// Main thread only.
class QuestionBox final : public QMessageBox {
    Q_OBJECT
public:
    QuestionBox(const QString& title, const QString& message, QWidget* parent);

    static constexpr qreal kCornerRadius = 12;

    /// The outline of the card, in the box's coordinates.
    QPainterPath outline() const;
    /// The card inside the window, which holds its shadow around it.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void styleContent();
    QMargins shadowRoom() const;
    void placeCard();
    void keepPlace();

    GlassWindowShape* m_shape = nullptr;
    bool m_textPlaced = false;
    std::optional<QPoint> m_placedAt;
    int m_replacements = 0;
    bool m_followsWindow = false;
};

/// A new question box over `parent`; the caller adds the buttons and opens it.
QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& message);

/// Draws `button` of a question box in the destructive red, whatever its
/// role (one that ends something and keeps its place among the answers).
void markDestructive(QAbstractButton* button);

/// Asks before something is deleted, discarded or ended: a question box
/// over `parent` with "Cancel" and `action` (drawn in red), opened
/// window-modal with the keyboard on Cancel. Cancel is the default answer
/// and the escape one, so Return on opening, Escape and closing the box
/// change nothing; `onConfirm` runs only when `action` is chosen. `role`
/// is where the action sits among the answers (DestructiveRole, or
/// AcceptRole for one that ends something). Returns the open box (it
/// deletes itself when closed).
QMessageBox* askBeforeDestroying(QWidget* parent, const QString& title, const QString& message, const QString& action,
                                 std::function<void()> onConfirm,
                                 QMessageBox::ButtonRole role = QMessageBox::DestructiveRole);

/// The width a question box titled `title` keeps at least.
int questionBoxMinimumWidth(const QString& title);

} // namespace velm
