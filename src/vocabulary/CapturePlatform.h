#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// What kind of element a paste went into.
enum class CaptureFieldRole { textField, textArea, comboBox, webArea, password, other };

/// The accessibility identity of the watched field (bus name and object path)
/// and its role.
struct CaptureTarget {
    QString busName;
    QString objectPath;
    CaptureFieldRole role = CaptureFieldRole::other;
    QString roleName;
    bool sameElement(const CaptureTarget& other) const
    {
        return busName == other.busName && objectPath == other.objectPath;
    }
};

/// The desktop facilities the capture watches through. Reads answer later,
/// on the main thread, within their own time limit; the caller never waits.
class CapturePlatform {
public:
    virtual ~CapturePlatform() = default;
    /// The element's text; none when it cannot be read or the read timed out.
    virtual void readText(const CaptureTarget& target, std::function<void(std::optional<QString>)> done) = 0;
    /// Whether the element still has the keyboard focus; false when unknown.
    virtual void readFocus(const CaptureTarget& target, std::function<void(bool)> done) = 0;
    /// Whether a Japanese converting input method is the active one; false
    /// when no input method answers.
    virtual void readJapaneseInputMode(std::function<void(bool)> done) = 0;
    /// The dominant language code of a text; none when none is found.
    virtual std::optional<QString> dominantLanguage(const QString& text) = 0;
};

/// Time for the capture: the current time and delayed calls.
class CaptureClock {
public:
    virtual ~CaptureClock() = default;
    virtual qint64 nowMilliseconds() const = 0;
    /// Calls `tick` every `interval` until stopRepeating.
    virtual void startRepeating(int intervalMilliseconds, std::function<void()> tick) = 0;
    virtual void stopRepeating() = 0;
    /// Calls `action` once after `delay`.
    virtual void callAfter(int delayMilliseconds, std::function<void()> action) = 0;
};

} // namespace velm
