/*
 * Turns values of many types into the text of one log line. joinLogItems() calls logItemText() for
 * each item, and the item's static type picks the overload: plain functions for texts, flags and
 * exceptions, templates for numbers and optionals, and the debug stream for other types.
 */
#pragma once

#include "util/VelmorandineError.h"

#include <QDebug>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace velm {

/// Plain text of one log item: texts unchanged, flags as true/false, optionals
/// as their value or "nil", anything else through its debug description.
inline QString logItemText(const QString& text) { return text; }
inline QString logItemText(QStringView text) { return text.toString(); }
inline QString logItemText(const char* text) { return text ? QString::fromUtf8(text) : QStringLiteral("nil"); }
inline QString logItemText(const std::string& text) { return QString::fromStdString(text); }
inline QString logItemText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline QString logItemText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString logItemText(std::nullopt_t) { return QStringLiteral("nil"); }
inline QString logItemText(std::nullptr_t) { return QStringLiteral("nil"); }
inline QString logItemText(const std::exception& error) { return localizedDescriptionOf(error); }

// bool is left to its own overload. A plain char counts as a number, so 'A' gives "65".
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString logItemText(T number)
{
    return QString::number(number);
}

template <std::floating_point T>
QString logItemText(T number)
{
    return shortestDecimal(double(number));
}

template <typename T>
QString logItemText(const std::optional<T>& value)
{
    return value ? logItemText(*value) : QStringLiteral("nil");
}

// Without the exception constraint this exact match would beat the conversion to std::exception&,
// and a derived exception would miss its description.
template <typename T>
QString logItemText(const T& value)
    requires(!std::is_pointer_v<T> && !std::is_arithmetic_v<T> && !std::derived_from<T, std::exception>)
{
    QString text;
    // noquote() and nospace() keep the stream from adding quotes or spaces of its own.
    QDebug(&text).noquote().nospace() << value;
    return text;
}

/// Joins items with single spaces; no items give the empty text.
template <typename... Items>
QString joinLogItems(const Items&... items)
{
    QStringList pieces;
    pieces.reserve(qsizetype(sizeof...(items)));
    (pieces.append(logItemText(items)), ...);
    // An empty item keeps its place: "a", "", "b" has two spaces between the letters.
    return pieces.join(QLatin1Char(' '));
}

} // namespace velm
