#pragma once

#include <QString>

namespace velm {

/// A settings file that could not be read at start (damaged, or no regular
/// file), moved aside next to itself so that nothing is written over it;
/// `keptAs` is empty when even that failed and the file was left unread.
struct UnreadableSettingsFile {
    QString path;
    QString keptAs;
    bool operator==(const UnreadableSettingsFile&) const = default;
};

} // namespace velm
