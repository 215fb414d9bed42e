/*
 * Pairs an application's name with its page address and that address's host.
 */
#include "platform/WorkspaceApplication.h"

#include <QUrl>

namespace velm {

WorkspaceApplication WorkspaceApplication::make(const QString& name, const std::optional<QString>& url)
{
    WorkspaceApplication application{name, url, std::nullopt};
    if (!url)
        return application;
    const QUrl parsed(*url, QUrl::StrictMode);
    // An address that strict parsing rejects gives an empty domain, not an absent one.
    application.domain = parsed.isValid() ? parsed.host(QUrl::FullyEncoded) : QString();
    return application;
}

} // namespace velm
