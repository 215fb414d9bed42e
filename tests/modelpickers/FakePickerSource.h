#pragma once

#include "ui/modelpickers/ModelPickerSource.h"

#include <QHash>
#include <QStringList>

namespace velm::test {

/// A model picker source that records each call; progress per model id as
/// the test sets it, announced like the manager's changes.
class FakePickerSource final : public ModelPickerSource {
public:
    double downloadStatus(const Model& model) const override { return progress.value(model.id, 0); }
    bool isModelReady(const Model& model) const override { return progress.value(model.id, 0) == 1.0; }
    bool isKnownModel(const Model& model) const override { return !forgotten.contains(model.id); }
    void startDownload(const Model& model) override { calls << "start " + model.id; }
    void cancelDownload(const Model& model) override { calls << "cancel " + model.id; }
    void deleteDownloadedModel(const Model& model) override { calls << "delete files " + model.id; }
    void deleteModelConfiguration(const Model& model) override { calls << "delete configuration " + model.id; }

    void setProgress(const QString& id, double value)
    {
        progress.insert(id, value);
        emit changed();
    }

    QHash<QString, double> progress;
    QStringList forgotten;
    QStringList calls;
};

} // namespace velm::test
