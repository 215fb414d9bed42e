#pragma once

#include "platform/FnComboMatcher.h"
#include "platform/FnComboTap.h"

#include <memory>
#include <vector>

namespace velm {

/// Fn combinations read from the keyboards' input devices (libevdev), for
/// keyboards whose Fn key reaches the system. Observes only: the keys still
/// reach the focused window. Start fails when no readable keyboard has an Fn
/// key (most keyboards handle Fn in firmware; reading needs the input group).
class EvdevFnComboTap final : public FnComboTap {
    Q_OBJECT
public:
    explicit EvdevFnComboTap(QString deviceFolder = QStringLiteral("/dev/input"), QObject* parent = nullptr);
    ~EvdevFnComboTap() override;

    bool start() override;
    void stop() override;
    void update(const QList<Combo>& combos, bool paused) override;
    void recover() override;

private:
    struct Device;
    void readDevice(Device& device);
    void report(const FnComboMatcher::Action& action);

    QString m_deviceFolder;
    FnComboMatcher m_matcher;
    std::vector<std::unique_ptr<Device>> m_devices;
};

} // namespace velm
