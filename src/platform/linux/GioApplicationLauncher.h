#pragma once

#include "platform/ApplicationLauncher.h"

namespace velm {

/// GIO's application launch: the entry's Exec line is split into arguments
/// and run directly, with a launch context for startup notification.
/// Entries larger than kMaximumEntryBytes are refused unread.
class GioApplicationLauncher final : public ApplicationLauncher {
public:
    static constexpr qint64 kMaximumEntryBytes = 256 * 1024;

    bool launch(const QString& desktopFile, QString* error) override;
    QString defaultHandler(const QString& scheme) override;
};

} // namespace velm
