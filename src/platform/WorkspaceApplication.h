#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The frontmost application as the mode choice and the prompts see it: its
/// name and, for a known web browser, the page address and that address's host.
struct WorkspaceApplication {
    QString name;
    std::optional<QString> url;
    /// The host of `url`; empty when `url` has none or does not parse; absent
    /// exactly when `url` is.
    std::optional<QString> domain;

    bool operator==(const WorkspaceApplication&) const = default;

    /// The record for a name and a page address as read (none: name only).
    static WorkspaceApplication make(const QString& name, const std::optional<QString>& url);
};

} // namespace velm
