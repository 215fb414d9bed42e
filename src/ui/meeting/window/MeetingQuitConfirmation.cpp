/*
 * Asks before a Quit ends a recording or loses writes the disk refused. The open box is held in a
 * QPointer, which turns null by itself when the box is destroyed, so that pointer alone tells
 * whether a question is up. The callback goes to the shared question helper together with the
 * accepting button, and nothing here calls it directly.
 */
#include "ui/meeting/window/MeetingQuitConfirmation.h"

#include "ui/kit/QuestionBox.h"

#include <QCoreApplication>
#include <QMessageBox>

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
    // A repeated Quit keeps the first question: the new callback, question kind and path are
    // dropped, and the box already open comes to the front.
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    const auto text = [](const char* source) { return QCoreApplication::translate("MeetingQuitConfirmation", source); };
    const bool held = question == Question::heldWrites;
    // The path counts just for held writes: heldWrites with a path asks "before the meeting is
    // saved", heldWrites without one asks "lose what is not saved", and recording ignores the
    // path.
    const QString title = held && copiedTo ? text("Quit before the meeting is saved?")
                          : held           ? text("Quit and lose what is not saved?")
                                           : text("End the recording?");
    const QString message =
        held && copiedTo ? text("The disk is full. What it refused of the meeting (audio, transcript, notes) is "
                                "kept in memory until there is room, with a copy in %1 that is put back when "
                                "Velmorandine starts; quitting now loses what the copy could not take. Free some "
                                "space and wait until the meeting is saved again, or quit anyway.")
                               .arg(*copiedTo)
        : held ? text("The disk is full. What it refused of the meeting (audio, transcript, notes) is "
                      "kept in memory until there is room, and quitting now loses it. Free some "
                      "space and wait until the meeting is saved again, or quit anyway.")
               : text("Quitting stops the meeting. Its audio, transcript and notes are kept.");
    // Ending takes a deliberate choice: a Return typed for the notes while
    // this comes up keeps the meeting going.
    QMessageBox* box =
        askBeforeDestroying(parent, title, message, held ? text("Quit anyway") : text("End recording and quit"),
                            std::move(endAndQuit), QMessageBox::AcceptRole);
    m_box = box;
    box->raise();
    box->activateWindow();
}

} // namespace velm
