/*
 * Builds a payload from a JSON file or from the query of a link. Both ways fill the text fields
 * through one table of keys and member pointers, so an entry added there is read by both. They
 * differ in strictness: fromJson refuses the whole payload at the first wrong type and gives the
 * reason, while fromLink takes what it can and passes over unknown names and an unreadable pid.
 */
#include "agent/AgentInboxPayload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrlQuery>

#include <limits>

namespace velm {

namespace {

struct TextField {
    // Plain ASCII, since it is looked up and compared as Latin-1, case included.
    const char* key;
    std::optional<QString> AgentInboxPayload::*field;
};

constexpr TextField kTextFields[] = {
    {"sessionId", &AgentInboxPayload::sessionId},
    {"requestId", &AgentInboxPayload::requestId},
    {"agent", &AgentInboxPayload::agent},
    {"status", &AgentInboxPayload::status},
    {"summary", &AgentInboxPayload::summary},
    {"message", &AgentInboxPayload::message},
    {"messageFile", &AgentInboxPayload::messageFile},
    {"responseFile", &AgentInboxPayload::responseFile},
    {"cwd", &AgentInboxPayload::cwd},
    {"project", &AgentInboxPayload::project},
    {"branch", &AgentInboxPayload::branch},
    {"title", &AgentInboxPayload::title},
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

// Escapes are gathered as bytes and decoded as UTF-8 at the end, because one character may span
// several: "%C3%A9" becomes two bytes and then "é".
std::optional<QString> strictPercentDecoded(const QString& text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Two digits must follow the sign: in "%4" i is 0 and the size 2, so 0 + 2 >= 2 refuses
        // it.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QChar(utf8[i + 1]));
        const int low = hexValue(QChar(utf8[i + 2]));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the code of "/".
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<AgentInboxPayload> AgentInboxPayload::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("the payload is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    AgentInboxPayload payload;
    const QJsonValue kind = object.value(QLatin1String("kind"));
    // The comparison covers type and exact spelling; a missing key is undefined and equals neither
    // value.
    if (kind == QJsonValue(QStringLiteral("update")))
        payload.kind = Kind::update;
    else if (kind == QJsonValue(QStringLiteral("dismiss")))
        payload.kind = Kind::dismiss;
    else {
        fail(error, QStringLiteral("\"kind\" is missing or not update or dismiss"));
        return std::nullopt;
    }
    for (const TextField& field : kTextFields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        // An absent key and a JSON null both leave the field unset, while an empty string is
        // stored as a value.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            fail(error, QStringLiteral("\"%1\" is not a string").arg(QLatin1String(field.key)));
            return std::nullopt;
        }
        payload.*field.field = value.toString();
    }
    const QJsonValue pid = object.value(QLatin1String("hookPid"));
    if (!pid.isUndefined() && !pid.isNull()) {
        const double number = pid.toDouble(-1e300);
        // Converting to an integer drops a fraction, so 12.5 becomes 12, differs and is refused;
        // 42.0 passes as 42. The range test then makes the cast to qint32 below exact.
        if (!pid.isDouble() || number != double(qint64(number)) ||
            number < double(std::numeric_limits<qint32>::min()) ||
            number > double(std::numeric_limits<qint32>::max())) {
            fail(error, QStringLiteral("\"hookPid\" is not a 32-bit integer"));
            return std::nullopt;
        }
        payload.hookPid = qint32(number);
    }
    return payload;
}

std::optional<AgentInboxPayload> AgentInboxPayload::fromLink(const QUrl& link, Kind kind)
{
    if (!link.isValid() || !link.hasQuery())
        return std::nullopt;
    const QUrlQuery query(link);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.isEmpty())
        return std::nullopt;
    AgentInboxPayload payload;
    payload.kind = kind;
    // Values get a second decoding on top of the one by QUrlQuery: "a%2520b" arrives as "a%20b"
    // and ends as "a b". If the second fails, as for "100%", the text stays as it arrived.
    auto decodedAgain = [](const QString& value) { return strictPercentDecoded(value).value_or(value); };
    for (const auto& [name, rawValue] : items) {
        const QString value = decodedAgain(rawValue);
        // The link calls this "pid" where the JSON has "hookPid". Text that is no 32-bit number
        // leaves the field as it was.
        if (name == QLatin1String("pid")) {
            bool ok = false;
            const qint32 pid = value.toInt(&ok);
            if (ok)
                payload.hookPid = pid;
            continue;
        }
        for (const TextField& field : kTextFields) {
            // A name given twice overwrites the earlier value, so the last one counts.
            if (name == QLatin1String(field.key))
                payload.*field.field = value;
        }
    }
    return payload;
}

} // namespace velm
