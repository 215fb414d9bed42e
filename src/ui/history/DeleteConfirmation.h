#pragma once

#include <functional>

class QWidget;
class QMessageBox;

namespace velm {

/// The window-modal question before a recording is deleted. `onDelete`
/// runs only for "Delete"; "Cancel" and Escape do nothing. Returns the box
/// (it deletes itself when closed).
QMessageBox* confirmRecordingDeletion(QWidget* parent, std::function<void()> onDelete);

/// The same question for several recordings of the History page.
QMessageBox* confirmRecordingsDeletion(QWidget* parent, long long count, std::function<void()> onDelete);

} // namespace velm
