#pragma once

#include "catalog/Model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>

namespace velm {

class ModelManager;

/// What the processing switch needs of the model manager: the download of a
/// tier's models and the progress of each. Tests put a fake in its place.
class TierModelDownloads : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Downloads the models that are missing; throws when one fails or the
    /// limit passes first.
    virtual QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) = 0;
    /// Progress per model id, 0 to 1; a model without an entry has not started.
    virtual QHash<QString, double> downloadState() const = 0;

signals:
    void downloadStateChanged();
};

/// The model manager as the switch's download source.
class ModelManagerTierDownloads final : public TierModelDownloads {
    Q_OBJECT
public:
    explicit ModelManagerTierDownloads(ModelManager& manager, QObject* parent = nullptr);
    QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) override;
    QHash<QString, double> downloadState() const override;

private:
    ModelManager& m_manager;
};

} // namespace velm
