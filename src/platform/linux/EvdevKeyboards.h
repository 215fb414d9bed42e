#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace velm {

/// The keyboards among a folder's input devices (event*), read without
/// blocking on the main thread through socket notifiers. A device counts
/// when it reports the key `requiredKey` (a Linux input-event code).
/// Observes only: the keys still reach the focused window.
class EvdevKeyboards final : public QObject {
    Q_OBJECT
public:
    EvdevKeyboards(QString deviceFolder, quint32 requiredKey, QObject* parent = nullptr);
    ~EvdevKeyboards() override;

    /// Opens every readable matching device; false when there is none.
    bool open();
    void close();
    bool isOpen() const { return !m_devices.empty(); }

signals:
    /// One EV_KEY event: value 0 up, 1 down, 2 repeat; `device` tells the
    /// keyboards apart (stable until `close`); time in microseconds.
    void keyEvent(int device, quint32 linuxKeyCode, int value, quint64 timestampMicros);

private:
    struct Device;
    void readDevice(Device& device);

    QString m_deviceFolder;
    quint32 m_requiredKey;
    quint64 m_generation = 0; ///< Counts closes, so a read loop notices one.
    std::vector<std::unique_ptr<Device>> m_devices;
};

} // namespace velm
