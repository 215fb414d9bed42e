#pragma once

#include "platform/InstalledApplications.h"

#include <QHash>

namespace velm {

/// Installed applications from a table; for tests.
class FakeInstalledApplications final : public InstalledApplications {
public:
    /// Folder → entries, and name → entry.
    QHash<QString, QStringList> folders;
    QHash<QString, QString> paths;

    QStringList findApplications(const QString& directory) const override { return folders.value(directory); }
    QString applicationPath(const QString& name) const override
    {
        return paths.value(name, QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop"));
    }
};

} // namespace velm
