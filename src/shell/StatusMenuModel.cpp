/*
 * Turns the current modes, input devices, app version and optional update entry into a plain list
 * of menu entries that can be inspected without any tray. menuItems() lays out the top level and
 * calls inputDeviceMenuItem() and modeMenuItem(), whose submenus carry the choices. Nothing from
 * the two sources is cached, so a list shows the state at the moment of the call and must be built
 * again after a change. The entries only name an action and, where needed, its key; running it is
 * left to whoever handles the trigger.
 */
#include "shell/StatusMenuModel.h"

#include "shell/StatusMenuSources.h"

#include <QCoreApplication>

namespace velm {

namespace {

// The context is a parameter, so a call must pass the exact one its translation is stored under;
// the comment joins Qt's lookup as the disambiguation. Without a matching translation the English
// text comes back unchanged.
QString tr(const char* context, const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(context, text, comment);
}

StatusMenuItem actionItem(const QString& identifier, const QString& title, StatusMenuAction action,
                          const QString& shortcut = {})
{
    StatusMenuItem item;
    item.identifier = identifier;
    item.title = title;
    item.action = action;
    item.shortcut = shortcut;
    return item;
}

} // namespace

StatusMenuModel::StatusMenuModel(StatusMenuModes& modes, StatusMenuAudioDevices& devices, QString version,
                                 std::optional<StatusMenuItem> checkForUpdatesItem)
    : m_modes(modes), m_devices(devices), m_version(std::move(version)),
      m_checkForUpdatesItem(std::move(checkForUpdatesItem))
{
}

QList<StatusMenuItem> StatusMenuModel::menuItems() const
{
    QList<StatusMenuItem> items;
    items << actionItem(QStringLiteral("status.menu.recordingToggle"),
                        tr("status.menu.recordingToggle", "Toggle Recording",
                           "State-independent action that starts or stops the current recording."),
                        StatusMenuAction::toggleRecord);
    items << actionItem(QStringLiteral("status.menu.fileTranscription"),
                        tr("status.menu.fileTranscription", "Transcribe File...",
                           "Opens a file picker for audio or video transcription."),
                        StatusMenuAction::transcribeFromFile);
    items << actionItem(QStringLiteral("status.menu.history"),
                        tr("status.menu.global", "History...", "Opens the recording history window."),
                        StatusMenuAction::showHistory);
    items << actionItem(QStringLiteral("status.menu.settings"),
                        tr("status.menu.global", "Settings...", "Opens app settings."), StatusMenuAction::showSettings,
                        QStringLiteral("Ctrl+,"));
    items << StatusMenuItem::separator();
    items << inputDeviceMenuItem();
    // With zero or one mode there is nothing to switch between, so the submenu appears only from
    // two modes on.
    if (m_modes.modes().size() > 1)
        items << modeMenuItem();
    items << StatusMenuItem::separator();
    // The number is inserted after the lookup, so a translation has to keep %1 or the version
    // disappears from the label.
    StatusMenuItem version = actionItem(
        QStringLiteral("status.menu.version"),
        tr("status.menu.global", "Version %1", "Version label in the status menu; version number is verbatim.")
            .arg(m_version),
        StatusMenuAction::none);
    version.enabled = false;
    items << version;
    // This item was fixed when the model was constructed; unlike modes and devices, it is not
    // asked for again on each build.
    if (m_checkForUpdatesItem)
        items << *m_checkForUpdatesItem;
    items << actionItem(QStringLiteral("status.menu.quit"),
                        tr("status.menu.global", "Quit", "Terminates the application."), StatusMenuAction::quit,
                        QStringLiteral("Ctrl+Q"));
    return items;
}

StatusMenuItem StatusMenuModel::inputDeviceMenuItem() const
{
    StatusMenuItem item;
    item.title = m_devices.selectedDeviceDisplayName();
    item.accessibilityDescription =
        tr("status.menu.global", "Microphone", "Accessibility description for the input-device menu.");
    const QString selected = m_devices.selectedDeviceID();
    const std::vector<VLAudioDevice> devices = m_devices.audioInputDevices();
    const std::optional<VLAudioDevice> fallback = m_devices.defaultAudioInputDevice();
    auto chosen = std::find_if(devices.begin(), devices.end(),
                               [&](const VLAudioDevice& device) { return device.uniqueID == selected; });
    // The icon follows the chosen device, then the system default, then a fixed symbol. The middle
    // case covers both an empty choice and a chosen device that is not in the list: with "usb-1"
    // selected but unplugged, the default device's icon appears and no submenu entry is checked.
    if (chosen != devices.end())
        item.iconName = m_devices.audioDeviceSymbolName(*chosen);
    else if (fallback)
        item.iconName = m_devices.audioDeviceSymbolName(*fallback);
    else
        item.iconName = QStringLiteral("headphones");

    // No representedObject is set here: the invalid QVariant tells this choice apart from a device
    // entry, which carries its unique id.
    StatusMenuItem systemDefault;
    systemDefault.title = m_devices.systemDefaultChoiceLabel();
    systemDefault.action = StatusMenuAction::selectAudioDevice;
    systemDefault.checked = selected.isEmpty();
    if (fallback)
        systemDefault.iconName = m_devices.audioDeviceSymbolName(*fallback);
    item.submenu << systemDefault;
    for (const VLAudioDevice& device : devices) {
        StatusMenuItem entry;
        entry.title = device.name;
        entry.action = StatusMenuAction::selectAudioDevice;
        entry.representedObject = device.uniqueID;
        entry.checked = device.uniqueID == selected;
        entry.iconName = m_devices.audioDeviceSymbolName(device);
        item.submenu << entry;
    }
    return item;
}

QString StatusMenuModel::modeSymbolName(const Mode& mode)
{
    if (!mode.iconName.isEmpty())
        return mode.iconName;
    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // point at a type added later. A custom mode without its own icon reaches the dashed square
    // below.
    switch (mode.type) {
    case ModeType::velm: return QStringLiteral("sparkles");
    case ModeType::voice: return QStringLiteral("mic.fill");
    case ModeType::message: return QStringLiteral("message.fill");
    case ModeType::email: return QStringLiteral("envelope.fill");
    case ModeType::note: return QStringLiteral("doc.text.fill");
    case ModeType::meeting: return QStringLiteral("person.2.fill");
    case ModeType::custom: break;
    }
    return QStringLiteral("square.dashed");
}

// The active mode is read once and matched by key, not by name, so modes that share a name are
// still told apart by the check mark.
StatusMenuItem StatusMenuModel::modeMenuItem() const
{
    const Mode active = m_modes.activeMode();
    StatusMenuItem item;
    item.title = Mode::displayName(active.name, active.type);
    item.iconName = active.resolvedIconName();
    item.accessibilityDescription =
        tr("status.menu.global", "Mode", "Accessibility description for the active mode menu.");
    for (const Mode& mode : m_modes.modes()) {
        StatusMenuItem entry;
        entry.title = Mode::displayName(mode.name, mode.type);
        entry.action = StatusMenuAction::selectMode;
        entry.representedObject = mode.key;
        entry.checked = mode.key == active.key;
        entry.iconName = modeSymbolName(mode);
        item.submenu << entry;
    }
    return item;
}

} // namespace velm
