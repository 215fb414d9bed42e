#pragma once

#include <QObject>

class QCoreApplication;

namespace velm {

/// Return and Enter press the focused button in every window and dialog, as
/// Space does. Qt gives Return to auto-default push buttons inside dialogs
/// only, and elsewhere in a dialog to its default button: a focused button
/// kept from being the default answered with the default instead. Only with
/// no button focused does a dialog's default answer. The focused button also comes
/// before a window's own Return shortcut (a sheet's primary action), as a
/// dialog's focused button comes before its default one. A button with a
/// menu opens it.
/// Main thread only.
class ReturnKeyActivation : public QObject {
    Q_OBJECT
public:
    /// Installs one filter on `application` (later calls do nothing).
    static void install(QCoreApplication* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReturnKeyActivation(QObject* parent);
};

} // namespace velm
