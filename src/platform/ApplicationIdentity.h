#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace velm {

/// How an application the catalogues name by its macOS bundle identifier
/// shows itself on Linux: its desktop entry ids (without ".desktop") and the
/// classes of its windows. An entry with empty lists has no Linux twin and
/// never matches.
struct ApplicationIdentityEntry {
    QString bundleIdentifier;
    QStringList desktopFileIds;
    QStringList windowClasses;
};

/// The one table that maps the catalogues' bundle identifiers to Linux
/// applications. Mode activation, meeting detection and the browser lists use
/// it. Any thread.
class ApplicationIdentity {
public:
    static std::span<const ApplicationIdentityEntry> entries();
    /// The entry of a bundle identifier (exact, case-sensitive), or null.
    static const ApplicationIdentityEntry* entry(const QString& bundleIdentifier);
    /// The bundle identifier of a running Linux application, by its desktop
    /// entry id (exact, ".desktop" ignored) or else its window class (case
    /// ignored); none when the table does not know it.
    static std::optional<QString> bundleIdentifier(const QString& desktopFileId, const QString& windowClass);
    /// Whether the Linux application is the one `bundleIdentifier` names.
    static bool matches(const QString& bundleIdentifier, const QString& desktopFileId, const QString& windowClass);
};

} // namespace velm
