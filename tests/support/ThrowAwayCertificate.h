#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace velm::test {

/// A self-signed certificate for "localhost" made once per run with the openssl
/// command, for loopback https servers; clients trust it as an extra CA.
struct ThrowAwayCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static const ThrowAwayCertificate& shared();
};

} // namespace velm::test
