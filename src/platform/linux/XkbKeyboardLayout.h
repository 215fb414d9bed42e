#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

#include <memory>

namespace velm {

/// The X server's keyboard layout through xkbcommon: a private connection to
/// the display, the keymap and state of the core keyboard, refreshed when the
/// server reports a new keymap or a layout switch. Main thread only.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    /// Connects to `displayName` (the DISPLAY variable when empty).
    explicit XkbKeyboardLayout(const QString& displayName = {});
    ~XkbKeyboardLayout() override;

    /// False when there is no X display or it has no XKB.
    bool isAvailable() const;

    QString currentLayoutName() override;
    QStringList layoutNames() override;
    std::optional<QString> keyText(quint16 virtualKeyCode) override;
    std::optional<TypingKey> typingKey(char32_t character) override;

private:
    void processPendingEvents();
    void reloadKeymap();

    struct Connection;
    std::unique_ptr<Connection> m_x;
    QHash<char32_t, std::optional<TypingKey>> m_typingKeys; ///< For the current keymap and layout.
};

} // namespace velm
