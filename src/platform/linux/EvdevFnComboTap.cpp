#include "platform/linux/EvdevFnComboTap.h"

#include "platform/linux/EvdevKeyTranslator.h"

#include <QDir>
#include <QSocketNotifier>

#include <libevdev/libevdev.h>

#include <fcntl.h>
#include <unistd.h>

namespace velm {

struct EvdevFnComboTap::Device {
    int fd = -1;
    libevdev* device = nullptr;
    EvdevKeyTranslator translator;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Device()
    {
        notifier.reset();
        if (device)
            libevdev_free(device);
        if (fd >= 0)
            close(fd);
    }
};

EvdevFnComboTap::EvdevFnComboTap(QString deviceFolder, QObject* parent)
    : FnComboTap(parent), m_deviceFolder(std::move(deviceFolder))
{
}

EvdevFnComboTap::~EvdevFnComboTap()
{
    stop();
}

bool EvdevFnComboTap::start()
{
    if (!m_devices.empty())
        return true;
    const QStringList names = QDir(m_deviceFolder).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    for (const QString& name : names) {
        auto device = std::make_unique<Device>();
        device->fd = open(QDir(m_deviceFolder).filePath(name).toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        if (device->fd < 0 || libevdev_new_from_fd(device->fd, &device->device) < 0)
            continue;
        if (!libevdev_has_event_code(device->device, EV_KEY, KEY_FN))
            continue;
        Device* raw = device.get();
        device->notifier = std::make_unique<QSocketNotifier>(device->fd, QSocketNotifier::Read);
        connect(device->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readDevice(*raw); });
        m_devices.push_back(std::move(device));
    }
    return !m_devices.empty();
}

void EvdevFnComboTap::stop()
{
    m_devices.clear();
}

void EvdevFnComboTap::update(const QList<Combo>& combos, bool paused)
{
    m_matcher.combos.clear();
    for (const Combo& combo : combos)
        m_matcher.combos.append({combo.name, combo.keyCode, combo.carbonModifiers});
    m_matcher.isPaused = paused;
    if (paused)
        for (const QString& name : m_matcher.releaseAll())
            emit comboChanged(name, false);
}

void EvdevFnComboTap::recover()
{
    for (const QString& name : m_matcher.releaseAll())
        emit comboChanged(name, false);
}

void EvdevFnComboTap::readDevice(Device& device)
{
    input_event event{};
    int status = 0;
    while ((status = libevdev_next_event(device.device, LIBEVDEV_READ_FLAG_NORMAL, &event)) >= 0) {
        if (status == LIBEVDEV_READ_STATUS_SYNC)
            continue; // dropped events: the next reports bring the state back
        if (event.type != EV_KEY)
            continue;
        if (const auto key = device.translator.translate(event.code, event.value))
            report(m_matcher.process(key->type, key->keyCode, key->flags, key->isRepeat));
    }
}

void EvdevFnComboTap::report(const FnComboMatcher::Action& action)
{
    using Kind = FnComboMatcher::Action::Kind;
    switch (action.kind) {
    case Kind::press: emit comboChanged(action.name, true); break;
    case Kind::release:
    case Kind::releaseAndPass: emit comboChanged(action.name, false); break;
    case Kind::repress:
        emit comboChanged(action.name, false);
        emit comboChanged(action.name, true);
        break;
    case Kind::swallow:
    case Kind::pass: break;
    }
}

} // namespace velm
