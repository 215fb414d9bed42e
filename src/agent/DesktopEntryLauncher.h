#pragma once

#include <QString>
#include <QUrl>

namespace velm {

/// Opens one link with one installed application, named by its desktop entry
/// id (without ".desktop"), through GIO; false when the entry is unknown or
/// cannot be launched. Main thread.
bool openWithDesktopEntry(const QUrl& link, const QString& desktopFileId);

} // namespace velm
