#pragma once

#include <QString>

#include <map>

namespace velm {

class UserDefaults;

/// The user's input-device preferences in the user defaults: the choice
/// (a fixed device or the system default), the devices the user excluded,
/// how often each device was picked by hand, and the priority devices with
/// the time each was last marked. Every read goes to the defaults again.
///
/// The three dictionaries are read entry by entry: an entry whose value has
/// the wrong type (a hand edit, an older build) is skipped and logged, and
/// the others are kept, so one bad value never empties the dictionary and
/// the next write never wipes the user's exclusions, counts or priorities.
/// Main thread.
class AudioDevicePreferences {
public:
    static constexpr auto kSelectedDeviceKey = "selectedDeviceID";
    static constexpr auto kUseDefaultDeviceKey = "useDefaultAudioDevice";
    static constexpr auto kExcludedDevicesKey = "userExcludedInputDevices";
    static constexpr auto kSelectionCountsKey = "deviceSelectionCounts";
    static constexpr auto kPriorityDevicesKey = "priorityInputDevices";

    explicit AudioDevicePreferences(UserDefaults& defaults);

    /// The chosen device's unique id; empty when following the system default.
    QString selectedDeviceID() const;
    /// True unless a fixed device was chosen; true when nothing is stored.
    bool useDefaultAudioDevice() const;
    /// The two shapes of the choice: a fixed device, or the system default
    /// (an empty id chooses the system default).
    void storeFixedDevice(const QString& uniqueID);
    void storeSystemDefault();

    /// Unique id to the device's name when it was excluded.
    std::map<QString, QString> userExcludedDevices() const;
    void setUserExcludedDevices(const std::map<QString, QString>& devices);

    /// Unique id to the number of manual choices.
    std::map<QString, qint64> selectionCounts() const;
    void setSelectionCounts(const std::map<QString, qint64>& counts);

    /// Unique id to the seconds since 1970 at which it was last marked.
    std::map<QString, double> priorityDevices() const;
    void setPriorityDevices(const std::map<QString, double>& devices);

private:
    UserDefaults& m_defaults;
};

} // namespace velm
