/*
 * Turns a JSON value into indented text with sorted keys and writes it to a file, and converts
 * dates to and from seconds counted from the start of 2001 in UTC. appendValue() picks the writer
 * for each type, and the object and array writers call it again one level deeper, all appending to
 * one buffer. The text is complete before any file is touched, so an encoding error leaves the
 * target alone.
 */
#include "util/PrettyJson.h"

#include "util/FileUtilities.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velm {

namespace {

const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

void appendIndent(QByteArray& out, int depth)
{
    out.append(QByteArray(depth * 2, ' '));
}

void appendString(QByteArray& out, const QString& text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Unsigned, because the bytes of non-ASCII characters would be negative in a signed char
        // and pass the test for control characters below. They are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (byte < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
                out.append(escaped);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void appendNumber(QByteArray& out, const QJsonValue& value)
{
    // Values held as integers are written from the integer, since a double would round large ones
    // such as 9007199254740993.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out.append(QByteArray::number(variant.toLongLong()));
        return;
    }
    const double number = value.toDouble();
    // JSON has no form for NaN or infinity; the exception abandons the whole document.
    if (!std::isfinite(number))
        throw DomainError(kCocoaErrorDomain, FileErrorCode::coderInvalidValue,
                          QStringLiteral("Unable to encode %1 directly in JSON.").arg(number));
    // Whole numbers read as integers, as the stored files always had them.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
        // Below 2^53 in size the conversion is exact: 3.0 is written as 3. Larger doubles take the
        // path below.
        out.append(QByteArray::number(qint64(number)));
        return;
    }
    char buffer[32];
    // Gives the shortest digits that read back as the same double, so 0.1 stays 0.1, and ignores
    // the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr - buffer);
}

// Declared early because objects and arrays contain values, which may be objects or arrays again.
void appendValue(QByteArray& out, const QJsonValue& value, int depth);

void appendObject(QByteArray& out, const QJsonObject& object, int depth)
{
    if (object.isEmpty()) {
        out.append("{}");
        return;
    }
    // Qt orders keys by UTF-16 units, which puts U+1F600 before U+FF5E; the sort below reverses
    // that pair.
    QStringList keys = object.keys();
    // Code-point order: UTF-8 byte order is exactly that.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    out.append("{\n");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        appendIndent(out, depth + 1);
        appendString(out, keys[i]);
        out.append(" : ");
        appendValue(out, object.value(keys[i]), depth + 1);
        // No comma after the last member, as JSON forbids it.
        if (i + 1 < keys.size())
            out.append(',');
        out.append('\n');
    }
    appendIndent(out, depth);
    out.append('}');
}

void appendArray(QByteArray& out, const QJsonArray& array, int depth)
{
    if (array.isEmpty()) {
        out.append("[]");
        return;
    }
    out.append("[\n");
    for (qsizetype i = 0; i < array.size(); ++i) {
        appendIndent(out, depth + 1);
        appendValue(out, array.at(i), depth + 1);
        if (i + 1 < array.size())
            out.append(',');
        out.append('\n');
    }
    appendIndent(out, depth);
    out.append(']');
}

void appendValue(QByteArray& out, const QJsonValue& value, int depth)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON form and is written as null.
    case QJsonValue::Undefined: out.append("null"); break;
    case QJsonValue::Bool: out.append(value.toBool() ? "true" : "false"); break;
    case QJsonValue::Double: appendNumber(out, value); break;
    case QJsonValue::String: appendString(out, value.toString()); break;
    case QJsonValue::Array: appendArray(out, value.toArray(), depth); break;
    case QJsonValue::Object: appendObject(out, value.toObject(), depth); break;
    }
}

} // namespace

QByteArray prettyJSONData(const QJsonValue& value)
{
    QByteArray out;
    appendValue(out, value, 0);
    return out;
}

void writePrettyJSON(const QJsonValue& value, const QString& path)
{
    writeFileAtomically(path, prettyJSONData(value));
}

void writePrettyJSON(const QJsonDocument& document, const QString& path)
{
    // A null document is not an array, so it is written as "{}".
    if (document.isArray())
        writePrettyJSON(QJsonValue(document.array()), path);
    else
        writePrettyJSON(QJsonValue(document.object()), path);
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    // Millisecond resolution, negative before 2001: midnight UTC on 2 January 2001 gives 86400.0.
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounded, not cut off, because the product can land just below the intended millisecond. The
    // result is in UTC.
    return kReferenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

} // namespace velm
