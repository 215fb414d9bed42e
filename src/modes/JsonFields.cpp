/*
 * Reads typed values out of stored JSON and reports mismatches as one kind of DomainError. A
 * caller parses the bytes with parseStoredJSON(), then pulls single keys out of the objects it
 * finds. The optional readers go through present(), so a missing key and null look alike to them,
 * and through wrongType() for their errors. The required readers sit on the optional ones and add
 * only the missing-key error.
 */
#include "modes/JsonFields.h"

#include "util/FileUtilities.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace velm::jsonfields {

namespace {
constexpr int kCoderReadCorruptCode = 4864;

// object.value() gives Undefined for a missing key, and isNull() is false for Undefined. Mapping
// it to Null lets one isNull() check cover both cases.
QJsonValue present(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

[[noreturn]] void wrongType(const QString& key, const char* expected)
{
    throw decodingError(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1String(expected), key));
}
} // namespace

DomainError decodingError(const QString& message)
{
    return DomainError(kCocoaErrorDomain, kCoderReadCorruptCode,
                       QStringLiteral("The data couldn't be read because it isn't in the correct format. ") + message);
}

QJsonValue parseStoredJSON(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw decodingError(parseError.errorString());
    // Whatever is not an object comes back as an array, so a caller must check the kind before
    // converting.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

std::optional<int> optionalInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        wrongType(key, "an integer");
    const double number = value.toDouble();
    // JSON has a single number type, so whole numbers are picked out here: 3.0 gives 3, while 2.5
    // throws. The range check has to precede the cast, since converting an out-of-range double to
    // int is undefined.
    if (number != std::trunc(number) || std::abs(number) > 2147483647.0)
        wrongType(key, "an integer");
    return int(number);
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = present(object, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isArray())
        wrongType(key, "an array");
    return value.toArray();
}

std::optional<QStringList> optionalStringList(const QJsonObject& object, const QString& key)
{
    // An empty array gives an empty list, not none; one item that is not a string fails the whole
    // key.
    const auto array = optionalArray(object, key);
    if (!array)
        return std::nullopt;
    QStringList list;
    list.reserve(array->size());
    for (const QJsonValue& item : *array) {
        if (!item.isString())
            wrongType(key, "an array of strings");
        list.append(item.toString());
    }
    return list;
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    if (auto value = optionalString(object, key))
        return *value;
    // Reached for null as well as for an absent key; a wrong type has already thrown in
    // optionalString().
    throw decodingError(QStringLiteral("Missing key \"%1\"").arg(key));
}

int requiredInt(const QJsonObject& object, const QString& key)
{
    if (auto value = optionalInt(object, key))
        return *value;
    throw decodingError(QStringLiteral("Missing key \"%1\"").arg(key));
}

} // namespace velm::jsonfields
