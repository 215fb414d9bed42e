#pragma once

#include "platform/KeyboardDeviceMonitor.h"
#include "platform/linux/EvdevKeyboards.h"

#include <QString>

namespace velm {

/// Every readable keyboard under /dev/input (libevdev; reading needs the
/// input group). The function-key mode is that of the Apple keyboard driver
/// (hid_apple "fnmode": 2 means function keys first), the one Linux
/// keyboards with a switchable Fn row expose.
class EvdevKeyboardDeviceMonitor final : public KeyboardDeviceMonitor {
    Q_OBJECT
public:
    explicit EvdevKeyboardDeviceMonitor(QString deviceFolder = QStringLiteral("/dev/input"),
                                        QString fnModeFile = QStringLiteral("/sys/module/hid_apple/parameters/fnmode"),
                                        QObject* parent = nullptr);

    int open() override;
    void close() override;
    std::optional<bool> standardFunctionKeys() override;

private:
    EvdevKeyboards m_keyboards;
    QString m_fnModeFile;
};

} // namespace velm
