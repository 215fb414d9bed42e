#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace velm {

/// A key of the current layout that types one character: the backend's own
/// key code and the Carbon modifier mask to hold with it (0 or Shift, 512).
struct TypingKey {
    quint32 nativeKeyCode = 0;
    int carbonModifiers = 0;
    friend bool operator==(const TypingKey&, const TypingKey&) = default;
};

/// What a key's cap shows in a layout: the character typed alone and the one
/// typed with Shift (either may be empty), or the name of a key that types
/// nothing ("AltGr").
struct KeyLegend {
    QString plain;
    QString shifted;
    friend bool operator==(const KeyLegend&, const KeyLegend&) = default;
};

/// The keyboard layout the user has selected. Keys are named by the data
/// model's virtual key codes (US positions), whatever the machine's own codes.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    /// The name of the active layout ("English (US)"); empty when unknown.
    virtual QString currentLayoutName() = 0;
    /// The names of every layout the user has enabled, in order; by default
    /// the active one alone.
    virtual QStringList layoutNames()
    {
        const QString current = currentLayoutName();
        return current.isEmpty() ? QStringList() : QStringList{current};
    }
    /// The text the key produces without modifiers in the active layout;
    /// none when the key has no place on this keyboard or produces nothing.
    virtual std::optional<QString> keyText(quint16 virtualKeyCode) = 0;
    /// The cap of the key in the active layout; by default the key's text.
    virtual std::optional<KeyLegend> keyLegend(quint16 virtualKeyCode)
    {
        const auto text = keyText(virtualKeyCode);
        return text ? std::optional<KeyLegend>(KeyLegend{*text, {}}) : std::nullopt;
    }
    /// The key that types `character` (one code point) with no modifier or
    /// with Shift alone; none when the layout cannot type it that way.
    virtual std::optional<TypingKey> typingKey(char32_t character) = 0;
};

} // namespace velm
