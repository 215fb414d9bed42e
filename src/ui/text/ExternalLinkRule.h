#pragma once

#include <QString>
#include <QUrl>

namespace velm {

/// Which link targets the views hand to the desktop's opener when clicked:
/// http, https and mailto only. Links come from notes, summaries, pasted and
/// detected text, so a file: link or an application's own scheme could start
/// a handler; every other scheme stays closed. Inline, so that the HTML view
/// module, which links Qt only, uses the same rule. Any thread.
inline bool opensExternally(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

} // namespace velm
