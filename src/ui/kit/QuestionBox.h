#pragma once

#include <QMessageBox>

class QString;
class QWidget;

namespace velm {

/// A window-modal question with its title repeated in bold inside the box:
/// a dialog's frame with a close button but nothing to minimise or
/// maximise, and wide enough that the window manager shows the whole title
/// (with the application's name it adds) while the message wraps. Deletes
/// itself when closed; the caller adds the buttons. Main thread only.
QMessageBox* makeQuestionBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& message);

/// The width a question box titled `title` keeps at least.
int questionBoxMinimumWidth(const QString& title);

} // namespace velm
