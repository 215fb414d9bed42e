#pragma once

#include <QPointer>

#include <functional>

class QMessageBox;
class QWidget;

namespace velm {

/// The question closing a meeting's window asks while the window shows
/// typing that was not stored because another view stored the same field
/// since this window showed it: the typing is stored over the other's, let
/// go, or the window stays open. Closing never drops it without asking.
/// Main thread only.
class MeetingRefusedTypingQuestion {
public:
    enum class Answer {
        keepMine, ///< Stored over what the other view stored.
        discard,  ///< Let go; the other view's text stays.
    };
    /// Opens the question over `parent`; `answered` runs with the user's
    /// answer, nothing runs on Cancel. A question already open is raised.
    void ask(QWidget* parent, std::function<void(Answer)> answered);
    bool isAsking() const;
    /// The open question, for tests; none when nothing is asked.
    QMessageBox* box() const;

private:
    QPointer<QMessageBox> m_box;
};

} // namespace velm
