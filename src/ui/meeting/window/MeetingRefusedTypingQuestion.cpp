/*
 * Asks what to do with typing that was not stored when the window is about to close. The caller
 * gets its answer later through a callback, since the box is opened without waiting for it. A
 * QPointer to the box tells whether a question is up and empties itself when the box is destroyed.
 */
#include "ui/meeting/window/MeetingRefusedTypingQuestion.h"

#include "ui/kit/QuestionBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velm {

bool MeetingRefusedTypingQuestion::isAsking() const
{
    return !m_box.isNull();
}

QMessageBox* MeetingRefusedTypingQuestion::box() const
{
    return m_box.data();
}

void MeetingRefusedTypingQuestion::ask(QWidget* parent, std::function<void(Answer)> answered)
{
    // The first question keeps its own callback; the one passed with a repeated call is dropped.
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    const auto text = [](const char* source) {
        return QCoreApplication::translate("MeetingRefusedTypingQuestion", source);
    };
    QMessageBox* box = makeQuestionBox(
        parent, text("Keep what you typed here?"),
        text("The meeting's name, private notes or notes were changed in another window since this one showed them, so "
             "what you typed here is not saved. Save it in their place, or close without it."));
    QPushButton* keep = box->addButton(text("Save mine"), QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(text("Close without it"), QMessageBox::DestructiveRole);
    markDestructive(discard);
    QPushButton* cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Nothing is decided by a Return typed for the notes as this comes up.
    keep->setAutoDefault(false);
    discard->setAutoDefault(false);
    // Return and Escape both land on Cancel, so neither key can store or drop the typing.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box is the connection's context, so the callback is released with it. Cancel matches
    // neither branch and reports nothing, which leaves the window open.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [keep, discard, answered = std::move(answered)](QAbstractButton* button) {
                         if (!answered)
                             return;
                         if (button == keep)
                             answered(Answer::keepMine);
                         else if (button == discard)
                             answered(Answer::discard);
                     });
    // Stored before the box opens, so a second call finds it from then on.
    m_box = box;
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace velm
