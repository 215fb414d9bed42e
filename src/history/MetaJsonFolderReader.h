#pragma once

#include "database/RecordingStorePorts.h"

namespace velm {

/// Reads recording folders for the database's folder sync and retention,
/// through the recording metadata.
class MetaJsonFolderReader : public RecordingFolderReader {
public:
    Result readFolder(const QString& folderPath) const override;
    std::optional<QString> readKind(const QString& folderPath) const override;
};

} // namespace velm
