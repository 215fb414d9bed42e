#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

class AppFolders;
class ModelManager;

/// The audio vocabulary model as the vocabulary runner needs it of the
/// model catalogue. Main thread.
class VelmovocabModelSource {
public:
    static constexpr auto kModelID = "k4-vocab-v2-160MB";
    virtual ~VelmovocabModelSource() = default;
    /// Downloads the model unless it is installed; throws when that does not
    /// complete within the time-out.
    virtual QCoro::Task<void> ensureDownloaded(double timeoutSeconds) = 0;
    /// The model's install folder, or none.
    virtual std::optional<QString> installFolder() const = 0;
};

/// The catalogue's entry "k4-vocab-v2-160MB" through the model manager.
class CatalogVelmovocabModelSource final : public VelmovocabModelSource {
public:
    CatalogVelmovocabModelSource(ModelManager& models, const AppFolders& folders);
    QCoro::Task<void> ensureDownloaded(double timeoutSeconds) override;
    std::optional<QString> installFolder() const override;

private:
    ModelManager& m_models;
    const AppFolders& m_folders;
};

} // namespace velm
