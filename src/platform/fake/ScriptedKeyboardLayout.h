#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

namespace velm {

/// A layout whose name, key texts and typing keys the test sets.
class ScriptedKeyboardLayout final : public KeyboardLayout {
public:
    QString currentLayoutName() override { return layoutName; }
    QStringList layoutNames() override { return enabledLayouts.isEmpty() ? QStringList{layoutName} : enabledLayouts; }
    std::optional<QString> keyText(quint16 virtualKeyCode) override
    {
        ++keyTextRequests;
        if (const auto found = keyTexts.constFind(virtualKeyCode); found != keyTexts.cend())
            return *found;
        return std::nullopt;
    }
    std::optional<TypingKey> typingKey(char32_t character) override
    {
        if (const auto found = typingKeys.constFind(character); found != typingKeys.cend())
            return *found;
        return std::nullopt;
    }

    QString layoutName = QStringLiteral("English (US)");
    /// Every enabled layout; empty: the current one alone.
    QStringList enabledLayouts;
    QHash<quint16, QString> keyTexts;
    QHash<char32_t, TypingKey> typingKeys;
    int keyTextRequests = 0;
};

} // namespace velm
