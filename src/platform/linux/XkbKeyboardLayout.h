#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

#include <memory>

namespace velm {

/// The X server's keyboard layout through xkbcommon: a private connection to
/// the display, the keymap and state of the core keyboard, refreshed when the
/// server reports a new keymap or a layout switch. Without a display, a
/// keymap compiled from rules, model, layout, variant and options (those of
/// the XKB_DEFAULT_* variables where left empty). Main thread only.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    /// Connects to `displayName` (the DISPLAY variable when empty).
    explicit XkbKeyboardLayout(const QString& displayName = {});
    ~XkbKeyboardLayout() override;

    /// The names a keymap is compiled from; empty ones: the environment's or
    /// xkbcommon's defaults.
    struct Names {
        QString rules;
        QString model;
        QString layout;
        QString variant;
        QString options;
    };
    /// A keymap of `names`, without any display; unavailable when it does not compile.
    static std::unique_ptr<XkbKeyboardLayout> fromNames(const Names& names);
    /// The display's keymap, else the one the environment names (Wayland).
    static std::unique_ptr<XkbKeyboardLayout> fromDisplayOrEnvironment();

    /// False when there is no X display or it has no XKB.
    bool isAvailable() const;

    QString currentLayoutName() override;
    QStringList layoutNames() override;
    std::optional<QString> keyText(quint16 virtualKeyCode) override;
    std::optional<KeyLegend> keyLegend(quint16 virtualKeyCode) override;
    std::optional<TypingKey> typingKey(char32_t character) override;

private:
    struct NoDisplay {};
    explicit XkbKeyboardLayout(NoDisplay);
    std::optional<QString> levelText(quint32 keycode, quint32 level) const;
    void processPendingEvents();
    void reloadKeymap();

    struct Connection;
    std::unique_ptr<Connection> m_x;
    QHash<char32_t, std::optional<TypingKey>> m_typingKeys; ///< For the current keymap and layout.
};

} // namespace velm
