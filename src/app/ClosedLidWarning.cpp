/*
 * Connects the lid switch to the input-device manager in two ways: the manager can ask for the
 * lid's state, and it is told when that state changes. When the manager has a question for the
 * user, the warning window asks it and passes back true or false.
 */
#include "app/ClosedLidWarning.h"

#include "audio/AudioDeviceManager.h"
#include "platform/linux/LogindLidSwitch.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningWindowController.h"

#include <QPointer>

namespace velm {

void askAboutClosedLidIn(AudioDeviceManager& devices, WarningWindowController& warnings, QDBusConnection systemBus)
{
    // Being a child of the device manager, the switch is deleted with it, which is why the lambdas
    // can hold a bare pointer.
    auto* lid = new LogindLidSwitch(std::move(systemBus), &devices);
    QPointer<WarningWindowController> window(&warnings);
    // An unknown lid state counts as open, here and in the change handler below.
    devices.setLidSource([lid] { return lid->isLidClosed().value_or(false); },
                         [window](const VLAudioDevice&, std::function<void(bool useAnyway)> answer) {
                             if (!window) {
                                 answer(true); // nobody to ask: the choice stands as made
                                 return;
                             }
                             window->presentWithBeep(
                                 WarningConfig::lidClosed(), [answer] { answer(false); }, [answer] { answer(true); });
                         });
    QObject::connect(lid, &LidSwitch::changed, &devices,
                     [lid, &devices] { devices.lidStateChanged(lid->isLidClosed().value_or(false)); });
}

} // namespace velm
