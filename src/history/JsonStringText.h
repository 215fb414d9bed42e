#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velm {

/// A long text's JSON string, compared and written without the copies a
/// QJsonDocument makes of it (a meeting's notes of megabytes).
class JsonStringText {
public:
    /// `text` quoted and escaped byte for byte as QJsonDocument's compact
    /// form writes a string.
    static QByteArray of(const QString& text);
    /// Whether the JSON string `stored` (quotes included) reads as `text`;
    /// none where a reader could tell it otherwise (an escape or UTF-8
    /// sequence it may refuse): the JSON parser decides those.
    static std::optional<bool> reads(const QByteArray& stored, const QString& text);
};

} // namespace velm
