#pragma once
// Helpers of the download tests: an HTTP/HTTPS file server on loopback and
// zip archives built in memory.

#include "support/LoopbackHttpServer.h"
#include "support/ThrowAwayCertificate.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace velm::test {

/// The loopback server of the download tests.
class FileServer : public LoopbackHttpServer {
public:
    /// `tls`: serve https with the throw-away certificate.
    explicit FileServer(bool tls = false, QObject* parent = nullptr);
};

/// A zip archive holding `entries` (name → content); names are written as
/// given, "../" included. A name ending in "@link" becomes a symbolic link to
/// the content.
QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries);

/// Hexadecimal SHA-256.
QString sha256Hex(const QByteArray& data);

} // namespace velm::test
