#include "ui/meeting/window/MeetingQuitConfirmation.h"

#include "ui/kit/QuestionBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velm {

bool MeetingQuitConfirmation::isAsking() const
{
    return !m_box.isNull();
}

QMessageBox* MeetingQuitConfirmation::box() const
{
    return m_box.data();
}

void MeetingQuitConfirmation::ask(QWidget* parent, std::function<void()> endAndQuit, Question question,
                                  const std::optional<QString>& copiedTo)
{
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    const auto text = [](const char* source) { return QCoreApplication::translate("MeetingQuitConfirmation", source); };
    const bool held = question == Question::heldWrites;
    QMessageBox* box =
        held && copiedTo
            ? makeQuestionBox(parent, text("Quit before the meeting is saved?"),
                              text("The disk is full. What it refused of the meeting (audio, transcript, notes) is "
                                   "kept in memory until there is room, with a copy in %1 that is put back when "
                                   "Velmorandine starts; quitting now loses what the copy could not take. Free some "
                                   "space and wait until the meeting is saved again, or quit anyway.")
                                  .arg(*copiedTo))
        : held ? makeQuestionBox(parent, text("Quit and lose what is not saved?"),
                                 text("The disk is full. What it refused of the meeting (audio, transcript, notes) is "
                                      "kept in memory until there is room, and quitting now loses it. Free some "
                                      "space and wait until the meeting is saved again, or quit anyway."))
               : makeQuestionBox(parent, text("End the recording?"),
                                 text("Quitting stops the meeting. Its audio, transcript and notes are kept."));
    QPushButton* end =
        box->addButton(held ? text("Quit anyway") : text("End recording and quit"), QMessageBox::AcceptRole);
    markDestructive(end);
    QPushButton* cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Ending takes a deliberate choice: a Return typed for the notes while
    // this comes up keeps the meeting going.
    end->setAutoDefault(false);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [end, endAndQuit = std::move(endAndQuit)](QAbstractButton* button) {
                         if (button == end && endAndQuit)
                             endAndQuit();
                     });
    m_box = box;
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace velm
