#pragma once

#include <QByteArray>

#include <optional>

namespace velm {

/// Raw DEFLATE (RFC 1951): no zlib header, no checksum. Any thread.
std::optional<QByteArray> rawDeflate(const QByteArray& data);

/// Inflates a raw DEFLATE stream; none when it is malformed, truncated or
/// would grow beyond `maxBytes`.
std::optional<QByteArray> rawInflate(const QByteArray& data, qsizetype maxBytes = 64 * 1024 * 1024);

} // namespace velm
