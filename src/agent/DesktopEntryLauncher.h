#pragma once

#include <QString>
#include <QUrl>

namespace velm {

/// Opens one link with one installed application, named by its desktop entry
/// id (without ".desktop"), through GIO; false when the entry is unknown or
/// cannot be launched. Main thread.
bool openWithDesktopEntry(const QUrl& link, const QString& desktopFileId);

/// Opens a link with the default handler of its scheme through GIO; false
/// when no application handles it. Main thread.
bool openWithDefaultHandler(const QUrl& link);

} // namespace velm
