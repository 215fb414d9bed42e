#pragma once

#include <QString>

namespace velm {

/// The deployment's own hosts that catalogue entries carry: the product's
/// cloud API host (the host of the product's provider value) and the host
/// that serves local model downloads.
struct CatalogHosts {
    QString productAPIHost = QStringLiteral("api.velmorandine.com");
    QString modelDownloadHost = QStringLiteral("models.velmorandine.com");
};

/// The hosts in effect. Any thread.
CatalogHosts catalogHosts();

/// Replaces the hosts. The built-in catalogue captures them when it is
/// first used, so the composition root sets them before anything reads it.
void setCatalogHosts(const CatalogHosts& hosts);

} // namespace velm
