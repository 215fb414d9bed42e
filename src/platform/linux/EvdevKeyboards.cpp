/*
 * Opens the input devices that have the required key and turns their pending events into signals.
 * A socket notifier per device wakes the read loop, which drains the device until nothing is left.
 * Receivers may close the devices from within a signal, so the loop compares a generation counter
 * before touching the device again.
 */
#include "platform/linux/EvdevKeyboards.h"

#include <QDir>
#include <QSocketNotifier>

#include "platform/linux/EvdevLibrary.h"

#include <fcntl.h>
#include <unistd.h>

namespace velm {

struct EvdevKeyboards::Device {
    int index = 0;
    int fd = -1;
    libevdev* device = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Device()
    {
        // A receiver may close the keyboards from within the notifier's own
        // signal: the notifier goes later, after it returns.
        if (notifier) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        // Freeing the libevdev handle doesn't close the descriptor, which is closed separately
        // below.
        if (device)
            EvdevLibrary::get().libevdev_free(device);
        if (fd >= 0)
            ::close(fd);
    }
};

EvdevKeyboards::EvdevKeyboards(QString deviceFolder, quint32 requiredKey, QObject* parent)
    : QObject(parent), m_deviceFolder(std::move(deviceFolder)), m_requiredKey(requiredKey)
{
}

EvdevKeyboards::~EvdevKeyboards()
{
    close();
}

bool EvdevKeyboards::open()
{
    // A second open keeps the current devices and their indexes; newly plugged keyboards are found
    // only after a close.
    if (isOpen())
        return true;
    const QDir folder(m_deviceFolder);
    // Device nodes are not regular files; without QDir::System they would be missing from the
    // list.
    const QStringList names = folder.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    int index = 0;
    for (const QString& name : names) {
        auto device = std::make_unique<Device>();
        // Without O_NONBLOCK the read loop would hang the thread once the queue is empty.
        device->fd = ::open(folder.filePath(name).toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Skipping a device destroys it, which closes its descriptor if it was opened.
        if (device->fd < 0 || EvdevLibrary::get().libevdev_new_from_fd(device->fd, &device->device) < 0)
            continue;
        if (!EvdevLibrary::get().libevdev_has_event_code(device->device, EV_KEY, m_requiredKey))
            continue;
        // Only accepted devices use up a number: if event3 and event5 match but event0 doesn't,
        // they become 0 and 1.
        device->index = index++;
        // The pointer stays valid when the vector grows, since only the owning pointers move.
        Device* raw = device.get();
        device->notifier = std::make_unique<QSocketNotifier>(device->fd, QSocketNotifier::Read);
        connect(device->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readDevice(*raw); });
        m_devices.push_back(std::move(device));
    }
    return isOpen();
}

void EvdevKeyboards::close()
{
    ++m_generation;
    m_devices.clear();
}

void EvdevKeyboards::readDevice(Device& device)
{
    // Copied up front because the device may be destroyed during the loop.
    const int index = device.index;
    const quint64 generation = m_generation;
    input_event event{};
    int status = 0;
    // Ends on a negative status, -EAGAIN when no event is waiting.
    while ((status = EvdevLibrary::get().libevdev_next_event(device.device, LIBEVDEV_READ_FLAG_NORMAL, &event)) >= 0) {
        if (status == LIBEVDEV_READ_STATUS_SYNC)
            continue; // dropped events: the next reports bring the state back
        if (event.type != EV_KEY)
            continue;
        // 12 s and 345 µs give 12000345; widening first keeps the product in 64 bits.
        const quint64 micros = quint64(event.input_event_sec) * 1000000u + quint64(event.input_event_usec);
        emit keyEvent(index, event.code, event.value, micros);
        if (m_generation != generation)
            return; // a receiver closed the devices; `device` is gone
    }
}

} // namespace velm
