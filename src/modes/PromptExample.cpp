/*
 * Turns a prompt example into a JSON object and back, writing the id as an upper-case UUID without
 * braces and refusing incomplete input.
 */
#include "modes/PromptExample.h"

#include "modes/JsonFields.h"

namespace velm {

QJsonObject PromptExample::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("input"), input},
                       {QStringLiteral("output"), output}};
}

PromptExample PromptExample::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw jsonfields::decodingError(QStringLiteral("A prompt example must be an object"));
    const QJsonObject object = value.toObject();
    const QString idText = jsonfields::requiredString(object, QStringLiteral("id"));
    const QUuid id = QUuid::fromString(idText);
    // fromString gives a null id for text it cannot read but accepts a UUID in braces, 38
    // characters long; the length test leaves only the plain form.
    if (id.isNull() || idText.size() != 36)
        throw jsonfields::decodingError(QStringLiteral("Invalid prompt example id"));
    return PromptExample{id, jsonfields::requiredString(object, QStringLiteral("input")),
                         jsonfields::requiredString(object, QStringLiteral("output"))};
}

} // namespace velm
