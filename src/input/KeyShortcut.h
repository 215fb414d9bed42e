#pragma once

#include "input/KeyCode.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <set>

namespace velm {

/// A set of modifiers plus one key, with its display, system and stored forms.
/// Plain value; not stored by the shortcut manager (that is VLKeyboardShortcut).
struct KeyShortcut {
    /// Raw value = declaration position + 1.
    enum class Modifier : quint64 {
        commandLeft = 1,
        commandRight,
        command,
        optionLeft,
        optionRight,
        option,
        controlLeft,
        controlRight,
        control,
        shiftLeft,
        shiftRight,
        shift,
        function,
        capsLock,
    };

    std::set<Modifier> modifiers;
    KeyCode key = KeyCode::unknown;

    /// The modifiers' names in the desktops' order, then the key's name,
    /// joined by "+": "Ctrl+Shift+A".
    QString displayString() const;
    /// (event flags, virtual key code).
    std::pair<quint64, quint16> systemRepresentation() const;
    /// "modifier": raw values joined by ","; "key": the HID usage.
    QMap<QString, QString> serializedData() const;
    /// {"modifiers": [raw...], "key": raw}.
    QJsonObject encoded() const;

    std::set<Modifier> normalizedModifiers() const;
    bool isEquivalent(const KeyShortcut& other) const;

    /// Reads the "+"-joined form displayString() writes; side-specific names
    /// ("Right Super") give the side-less modifier.
    static std::optional<KeyShortcut> fromDisplayString(const QString& text);
    static std::optional<KeyShortcut> fromSystemRepresentation(quint64 flags, quint16 keyCode);
    static std::optional<KeyShortcut> fromSerializedData(const QMap<QString, QString>& data);
    /// Keeps side-specific modifiers. Throws DomainError (data corrupted) on
    /// a modifier outside 1...14 or an unknown key ("Invalid key code").
    static KeyShortcut decode(const QJsonObject& object);

    friend bool operator==(const KeyShortcut&, const KeyShortcut&) = default;
    friend bool operator<(const KeyShortcut& left, const KeyShortcut& right);
    friend bool operator<=(const KeyShortcut& left, const KeyShortcut& right) { return !(right < left); }
    friend bool operator>(const KeyShortcut& left, const KeyShortcut& right) { return right < left; }
    friend bool operator>=(const KeyShortcut& left, const KeyShortcut& right) { return !(left < right); }
};

std::optional<KeyShortcut::Modifier> modifierFromRawValue(quint64 rawValue);
/// The modifier's name as shown ("Ctrl", "Right Super").
QString symbolOf(KeyShortcut::Modifier modifier);
KeyShortcut::Modifier baseModifierOf(KeyShortcut::Modifier modifier);
quint64 flagMaskOf(KeyShortcut::Modifier modifier);
/// A side-specific modifier's own key; a side-less one's left key.
KeyCode keyCodeOf(KeyShortcut::Modifier modifier);
/// The side-less modifier of a modifier key; none for other keys.
std::optional<KeyShortcut::Modifier> modifierOf(KeyCode key);

/// Decodes a single key code value; throws DomainError "Invalid raw value for KeyCode".
KeyCode decodeKeyCode(quint64 rawValue);

/// The domain and code of decoding errors.
inline constexpr auto kKeyDecodingErrorDomain = "KeyDecoding";
inline constexpr int kDataCorruptedErrorCode = 4864;

size_t qHash(const KeyShortcut& shortcut, size_t seed = 0);

} // namespace velm
