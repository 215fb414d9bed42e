#pragma once

#include <QMessageBox>

class QString;
class QWidget;

namespace velm {

class GlassWindowShape;

/// A window-modal question drawn in the kit's look rather than by the window
/// manager: a frameless rounded card with a hairline edge (see-through
/// corners with a compositor, cut to the card without one), its title in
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void styleContent();

    GlassWindowShape* m_shape = nullptr;
};

/// A new question box over `parent`; the caller adds the buttons and opens it.
QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& message);

/// The width a question box titled `title` keeps at least.
int questionBoxMinimumWidth(const QString& title);

} // namespace velm
