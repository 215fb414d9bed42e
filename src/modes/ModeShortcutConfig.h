#pragma once

#include <QJsonObject>

namespace velm {

/// The keyboard shortcut of a mode.
struct ModeShortcutConfig {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    bool operator==(const ModeShortcutConfig&) const = default;

    QJsonObject toJson() const;
    /// Both keys are required integers; throws a DomainError otherwise.
    static ModeShortcutConfig fromJson(const QJsonValue& value);
};

} // namespace velm
