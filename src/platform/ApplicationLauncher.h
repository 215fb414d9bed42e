#pragma once

#include <QString>

namespace velm {

/// Starts desktop applications the desktop's way. Main thread.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;
    /// Starts the application a desktop entry describes, never through a
    /// shell; false, with the reason in `error`, when it could not start.
    virtual bool launch(const QString& desktopFile, QString* error) = 0;
    /// The desktop entry of the default handler of a URL scheme ("mailto");
    /// empty when there is none.
    virtual QString defaultHandler(const QString& scheme) = 0;
};

} // namespace velm
