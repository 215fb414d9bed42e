#pragma once

#include <QString>

#include <set>
#include <vector>

namespace velm {

/// A device the user excluded, with its name at the time.
struct ExcludedDevice {
    QString uid;
    QString name;
    bool operator==(const ExcludedDevice&) const = default;
};

/// The user's exclusions and priority devices among the input devices, as
/// the device menus change them; the audio device manager implements it.
/// Main thread only.
class InputDeviceExclusions {
public:
    virtual ~InputDeviceExclusions() = default;
    virtual std::vector<ExcludedDevice> userExcludedDevices() const = 0;
    virtual std::set<QString> priorityDeviceUIDs() const = 0;
    /// The device leaves the offered list and joins the excluded ones.
    virtual void excludeDevice(const QString& uniqueID, const QString& name) = 0;
    virtual void includeDevice(const QString& uniqueID) = 0;
    virtual void addPriorityDevice(const QString& uniqueID) = 0;
    virtual void removePriorityDevice(const QString& uniqueID) = 0;
};

} // namespace velm
