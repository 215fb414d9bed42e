/*
 * Reports key presses and releases from the input devices with both their Linux code and, where
 * the table has one, their virtual key code. It also reads the function-key mode from a driver
 * parameter file, independently of whether the devices are open.
 */
#include "platform/linux/EvdevKeyboardDeviceMonitor.h"

#include "platform/linux/X11KeyTable.h"

#include <QFile>

#include <linux/input-event-codes.h>

#include <cerrno>

namespace velm {

EvdevKeyboardDeviceMonitor::EvdevKeyboardDeviceMonitor(QString deviceFolder, QString fnModeFile, QObject* parent)
    // A device with letter keys is a keyboard (mice and power buttons have none).
    : KeyboardDeviceMonitor(parent), m_keyboards(std::move(deviceFolder), KEY_A), m_fnModeFile(std::move(fnModeFile))
{
    connect(&m_keyboards, &EvdevKeyboards::keyEvent, this, [this](int, quint32 code, int value, quint64 time) {
        if (value == 2)
            return; // auto-repeat: the key is still down
        // Stays empty for a key outside the table; the event is still sent, with its Linux code.
        std::optional<int> virtualKey;
        if (const auto key = virtualKeyForLinuxKeyCode(code))
            virtualKey = *key;
        emit keyChanged(virtualKey, code, value != 0, time);
    });
}

int EvdevKeyboardDeviceMonitor::open()
{
    return m_keyboards.open() ? 0 : -ENOENT;
}

void EvdevKeyboardDeviceMonitor::close()
{
    m_keyboards.close();
}

std::optional<bool> EvdevKeyboardDeviceMonitor::standardFunctionKeys()
{
    QFile file(m_fnModeFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // The text may end in a newline: "2\n" gives true, "1\n" false, and empty or non-numeric text
    // no answer.
    const int mode = file.readAll().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return mode == 2;
}

} // namespace velm
