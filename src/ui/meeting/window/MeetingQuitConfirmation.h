#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace velm {

/// The question a Quit asks while a meeting records, the question closing
/// the meeting's window asks: the recording ends (and is stored) only when
/// the user says so. While the disk refuses a meeting's writes, a Quit
/// asks whether to lose them. Main thread only.
class MeetingQuitConfirmation {
public:
    enum class Question {
        recording,  ///< A meeting records; its files are whole.
        heldWrites, ///< What the disk refused of a meeting waits in memory.
    };
    /// Opens the question over `parent`; `endAndQuit` runs when the user
    /// ends the recording, nothing when they cancel. A question already
    /// open is raised instead of a second one.
    /// `copiedTo`: where a copy of the held writes is kept off the disk.
    void ask(QWidget* parent, std::function<void()> endAndQuit, Question question = Question::recording,
             const std::optional<QString>& copiedTo = std::nullopt);
    bool isAsking() const;
    /// The open question, for tests; none when nothing is asked.
    QMessageBox* box() const;

private:
    QPointer<QMessageBox> m_box;
};

} // namespace velm
