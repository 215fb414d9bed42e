#pragma once

#include "catalog/Model.h"

#include <QList>
#include <QString>

namespace velm {

class ModelPickerSource;

/// What a model row's click, download button and remove buttons do, over
/// the picker's source. Each takes the picker's selection and returns the
/// selection after the action.
class ModelPickerRowActions {
public:
    explicit ModelPickerRowActions(ModelPickerSource& source) : m_source(source) {}

    /// A click on the row: the model is chosen, and a local model that is
    /// neither installed nor downloading starts its download.
    QString choose(const Model& model, const QString& selection);
    /// The download button: cancels a running download, else starts one and
    /// chooses the model only when nothing was chosen.
    QString toggleDownload(const Model& model, const QString& selection);
    /// A remove button: a custom model's configuration, else the downloaded
    /// files; a removed selection moves to the first cloud model of `models`.
    QString remove(const Model& model, const QList<Model>& models, const QString& selection);

private:
    ModelPickerSource& m_source;
};

} // namespace velm
