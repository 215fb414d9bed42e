#pragma once

#include <QString>
#include <QStringList>

namespace velm {

/// The applications installed for the user. An application's path is the
/// file that describes it (a .desktop entry on Linux).
class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;
    /// The application entries in `directory` and its direct subfolders, in
    /// listing order; empty when the folder cannot be listed. Any thread.
    virtual QStringList findApplications(const QString& directory) const = 0;
    /// The entry of the application called `name`, searched through the
    /// application folders in order; when none matches, the path the entry
    /// would have in the system folder, whether or not it exists. Any thread.
    virtual QString applicationPath(const QString& name) const = 0;
};

} // namespace velm
