#pragma once

#include <QList>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace velm {

/// The recordings a "recordingDeleted" notification names: one
/// identifier or a list of them; none when its object is anything else
/// (then only the disk tells whether a shown recording is gone).
std::optional<QList<QUuid>> deletedRecordingIDs(const QVariant& object);

} // namespace velm
