#pragma once

#include "catalog/Model.h"
#include "catalog/ProcessingTier.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

class TierModelDownloads;

/// The download state behind one processing switch, kept by the screen that
/// shows the switch: the tier whose missing models download (one download at
/// a time) and the tier whose last download failed. Main thread only.
class ProcessingTierSelector : public QObject {
    Q_OBJECT
public:
    static constexpr double kDownloadTimeoutSeconds = 300;

    /// One download of a picked tier's missing models.
    struct Download {
        ProcessingTier tier = ProcessingTier::offline;
        QList<Model> models;
        /// The ids of the models the mode or meeting has now, read at the
        /// pick and again when the download ends.
        std::function<QStringList()> currentModelIDs;
        /// Gives the mode or meeting the tier's models.
        std::function<void()> apply;
    };

    explicit ProcessingTierSelector(QObject* parent = nullptr);

    std::optional<ProcessingTier> downloadingTier() const { return m_downloadingTier; }
    const QList<Model>& downloadingModels() const { return m_downloadingModels; }
    std::optional<ProcessingTier> failedTier() const { return m_failedTier; }

    /// A new pick: the last failure is forgotten.
    void clearFailure();

    /// Downloads the models, then applies the tier, unless the mode or meeting
    /// was given other models meanwhile (the user's later choice stands). A
    /// failure or the time limit leaves the models as they are and marks the
    /// tier failed. Refused (returns at once) while another download runs or
    /// when there is nothing to download.
    QCoro::Task<> download(Download download, TierModelDownloads& downloads);

signals:
    void changed();

private:
    void finish();

    std::optional<ProcessingTier> m_downloadingTier;
    QList<Model> m_downloadingModels;
    std::optional<ProcessingTier> m_failedTier;
};

} // namespace velm
