/*
 * Converts a shortcut to and from a JSON object, with the same two field names both ways so that a
 * written shortcut reads back equal.
 */
#include "modes/ModeShortcutConfig.h"

#include "modes/JsonFields.h"

namespace velm {

QJsonObject ModeShortcutConfig::toJson() const
{
    return QJsonObject{{QStringLiteral("carbonKeyCode"), carbonKeyCode},
                       {QStringLiteral("carbonModifiers"), carbonModifiers}};
}

ModeShortcutConfig ModeShortcutConfig::fromJson(const QJsonValue& value)
{
    // toObject would turn another kind of value into an empty object, so the type is tested first.
    if (!value.isObject())
        throw jsonfields::decodingError(QStringLiteral("A shortcut must be an object"));
    const QJsonObject object = value.toObject();
    return ModeShortcutConfig{jsonfields::requiredInt(object, QStringLiteral("carbonKeyCode")),
                              jsonfields::requiredInt(object, QStringLiteral("carbonModifiers"))};
}

} // namespace velm
