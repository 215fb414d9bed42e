#pragma once

#include "database/RecordingStorePorts.h"
#include "history/MetaJsonBounded.h"

namespace velm {

/// Reads recording folders for the database's folder sync and retention,
/// through the recording metadata.
class MetaJsonFolderReader : public RecordingFolderReader {
public:
    explicit MetaJsonFolderReader(MetaJsonBudget budget = {}) : m_budget(budget) {}
    Result readFolder(const QString& folderPath) const override;
    std::optional<QString> readKind(const QString& folderPath) const override;

private:
    MetaJsonBudget m_budget;
};

} // namespace velm
