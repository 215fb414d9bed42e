/*
 * Converts the input-device preferences between typed maps and the untyped values of the user
 * defaults. Dictionary reads share one template that walks the stored map and passes each value to
 * a small reader function, which converts or rejects it; writes share a second template that
 * replaces the whole dictionary under its key. Nothing is cached, so changing one entry means
 * reading the map, editing it and writing all of it back. The choice of device is spread over two
 * keys, an id and a flag, which both store methods set together.
 */
#include "audio/AudioDevicePreferences.h"

#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QVariantMap>

#include <cmath>
#include <optional>

namespace velm {

namespace {

// Booleans have a type id of their own and fail this test, so a stored true is not taken for a
// count of 1.
bool isIntegerVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

std::optional<QString> excludedNameEntry(const QVariant& value)
{
    // The exact type is tested because toString() would also turn a number into text, which would
    // then pass as a name.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A whole-numbered double is still a count (a property-list number keeps
// no distinction); a fraction or text is not.
std::optional<qint64> selectionCountEntry(const QVariant& value)
{
    if (isIntegerVariant(value)) {
        bool fits = false;
        const qint64 count = value.toLongLong(&fits);
        return fits ? std::optional(count) : std::nullopt;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // A double holds whole numbers exactly up to 2^53, about 9.007e15; the bound stays below
        // that and keeps the cast within qint64. So 3.0 gives 3, while 2.5, NaN and 1e16 are
        // rejected.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    return std::nullopt;
}

std::optional<double> priorityTimeEntry(const QVariant& value)
{
    if (isIntegerVariant(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Unlike a count, a time may have a fraction: 12.5 is kept. NaN and infinity are rejected,
        // as NaN has no place in an order by time.
        if (std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

// The reader returns an empty optional to reject an entry. Value cannot be deduced from the
// arguments, so callers name it. The result holds accepted entries only, so a caller that writes
// it back drops the rejected ones from the store.
template <typename Value, typename Reader>
std::map<QString, Value> readPreferenceDictionary(const UserDefaults& defaults, const QString& key, Reader read)
{
    std::map<QString, Value> entries;
    const QVariant stored = defaults.value(key);
    // Nothing stored under the key is an ordinary state, so it gives an empty map without a log
    // line.
    if (!stored.isValid())
        return entries;
    if (stored.typeId() != QMetaType::QVariantMap) {
        logErrorMessage("[AudioDevices] Ignoring", key, "stored as", stored.typeName(), "instead of a dictionary");
        return entries;
    }
    const QVariantMap map = stored.toMap();
    int skipped = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (std::optional<Value> value = read(it.value()))
            entries.emplace(it.key(), *value);
        else
            ++skipped;
    }
    // One line per read carries the total, however many entries were rejected.
    if (skipped > 0)
        logErrorMessage("[AudioDevices] Skipped", skipped, "entries of the wrong type in", key);
    return entries;
}

template <typename Value>
void writePreferenceDictionary(UserDefaults& defaults, const QString& key, const std::map<QString, Value>& entries)
{
    QVariantMap map;
    for (const auto& [uniqueID, value] : entries)
        map.insert(uniqueID, QVariant::fromValue(value));
    defaults.setValue(key, map);
}

} // namespace

AudioDevicePreferences::AudioDevicePreferences(UserDefaults& defaults) : m_defaults(defaults) {}

QString AudioDevicePreferences::selectedDeviceID() const
{
    return m_defaults.stringValue(QString::fromLatin1(kSelectedDeviceKey));
}

bool AudioDevicePreferences::useDefaultAudioDevice() const
{
    // Read as a variant and not as a bool, because a missing value must give true while a stored
    // false must stay false.
    const QVariant stored = m_defaults.value(QString::fromLatin1(kUseDefaultDeviceKey));
    return stored.isValid() ? stored.toBool() : true;
}

void AudioDevicePreferences::storeFixedDevice(const QString& uniqueID)
{
    // Without this branch an empty id would be stored with the flag at false: a fixed choice that
    // names no device.
    if (uniqueID.isEmpty()) {
        storeSystemDefault();
        return;
    }
    m_defaults.setValue(QString::fromLatin1(kSelectedDeviceKey), uniqueID);
    m_defaults.setValue(QString::fromLatin1(kUseDefaultDeviceKey), false);
}

void AudioDevicePreferences::storeSystemDefault()
{
    // The id is cleared too, so that selectedDeviceID() does not go on returning an earlier fixed
    // choice.
    m_defaults.setValue(QString::fromLatin1(kSelectedDeviceKey), QString());
    m_defaults.setValue(QString::fromLatin1(kUseDefaultDeviceKey), true);
}

std::map<QString, QString> AudioDevicePreferences::userExcludedDevices() const
{
    return readPreferenceDictionary<QString>(m_defaults, QString::fromLatin1(kExcludedDevicesKey), excludedNameEntry);
}

void AudioDevicePreferences::setUserExcludedDevices(const std::map<QString, QString>& devices)
{
    writePreferenceDictionary(m_defaults, QString::fromLatin1(kExcludedDevicesKey), devices);
}

std::map<QString, qint64> AudioDevicePreferences::selectionCounts() const
{
    return readPreferenceDictionary<qint64>(m_defaults, QString::fromLatin1(kSelectionCountsKey), selectionCountEntry);
}

void AudioDevicePreferences::setSelectionCounts(const std::map<QString, qint64>& counts)
{
    writePreferenceDictionary(m_defaults, QString::fromLatin1(kSelectionCountsKey), counts);
}

std::map<QString, double> AudioDevicePreferences::priorityDevices() const
{
    return readPreferenceDictionary<double>(m_defaults, QString::fromLatin1(kPriorityDevicesKey), priorityTimeEntry);
}

void AudioDevicePreferences::setPriorityDevices(const std::map<QString, double>& devices)
{
    writePreferenceDictionary(m_defaults, QString::fromLatin1(kPriorityDevicesKey), devices);
}

} // namespace velm
