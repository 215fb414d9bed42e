#pragma once

#include <QByteArray>
#include <QString>

namespace velm {

class UserDefaults;

/// User-defaults key of the request-signing key; when empty or absent the
/// built-in key applies. The key is never logged.
inline constexpr auto kRequestSigningKeyDefaultsKey = "requestSigningKey";

/// HMAC-SHA256 of `message` under `key` as 64 lower-case hex digits. Any thread.
QString hmacSha256Hex(const QByteArray& key, const QByteArray& message);

/// The key this build ships with, decoded once on first use. Any thread.
QString builtInRequestSigningKey();

/// The configured signing key: the setting when it holds text, else the
/// built-in key. Any thread.
QString requestSigningKey(const UserDefaults& defaults);

/// Sets the key hmacSignature uses (the composition root passes
/// requestSigningKey(defaults)); until then the built-in key is used.
/// Any thread.
void setRequestSigningKey(const QString& key);

/// The "X-Signature" of a request: HMAC-SHA256 hex of the message bytes under
/// the signing key. Any thread.
QString hmacSignature(const QByteArray& message);

} // namespace velm
