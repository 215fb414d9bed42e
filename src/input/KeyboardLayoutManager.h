#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace velm {

class KeyboardLayout;

/// Names keys for shortcut labels: a fixed table for special keys, the
/// current layout for the rest. Main thread only.
class KeyboardLayoutManager {
public:
    explicit KeyboardLayoutManager(KeyboardLayout& layout);

    /// The fixed labels by virtual key code (67 keys); never translated.
    static const QHash<int, QString>& specialKeyNames();

    /// The label of a key; none for a negative code or a key that produces
    /// no text in the current layout. `modifiers` is accepted for the callers'
    /// sake; every caller passes 0 and the layout is read without modifiers.
    std::optional<QString> keyName(int keyCode, int modifiers = 0) const;

    KeyboardLayout& layout() const { return m_layout; }

    /// The two-letter codes of the languages of the enabled layouts, from
    /// the language their names begin with ("English (US)": "en").
    QSet<QString> keyboardInputLanguages() const;
    /// The code of the language a layout's name begins with; empty when none.
    static QString languageOfLayoutName(const QString& layoutName);

private:
    KeyboardLayout& m_layout;
};

/// The current layout's text-to-key map and the paste key, rebuilt when the
/// layout's name changes. Main thread only: the X11 layout is read on the
/// thread that owns its connection, and every caller lives there.
class KeyboardLayoutCache {
public:
    explicit KeyboardLayoutCache(const KeyboardLayoutManager& manager);

    /// Text produced by each key code 0...128 (a later code wins) to that code.
    QHash<QString, int> characterMap();
    /// The key that types `character`, or `fallback` when none does.
    quint16 keyCode(const QString& character, quint16 fallback);
    /// The key to send with the paste chord: the one that types "v" (9 when none does).
    quint16 pasteKeyCode();
    /// The key of the copy chord: the one that types "c" (8 when none does).
    quint16 copyKeyCode() { return keyCode(QStringLiteral("c"), 8); }

private:
    const KeyboardLayoutManager& m_manager;
    std::optional<QString> m_layoutName;
    std::optional<QHash<QString, int>> m_map;
    std::optional<quint16> m_pasteKeyCode;
};

} // namespace velm
