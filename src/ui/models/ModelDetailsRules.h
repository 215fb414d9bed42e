#pragma once

#include "catalog/Model.h"
#include "catalog/ModelDownloadTypes.h"
#include "modes/Mode.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// One capability chip of a model's details: lit when the model has it.
struct ModelSpecChip {
    QString hint;
    QString subtitle;
    QString symbol;
    bool isActive = false;
    QString darkColor;
    QString lightColor;
};

/// What a model's details offer, from the catalogue's state of it.
enum class ModelDetailsState { cloud, notDownloaded, downloading, ready };

/// Pure rules of the model details panel.
namespace ModelDetailsRules {

/// Five chips for a voice model, four for any other type, always all shown.
QList<ModelSpecChip> specChips(const Model& model, ModelType modelType);

ModelDetailsState state(const Model& model, double downloadFraction, bool isReady);

/// "1.2 MB of 3.4 MB" while a download runs with a known total; none else.
std::optional<QString> downloadProgressText(double fraction, std::optional<DownloadByteProgress> bytes);

/// "Download · 1 GB" and "Cancel · 42%".
QString downloadTitle(const Model& model);
QString cancelTitle(double fraction);

/// The modes "Use in all modes" changes, in the order given.
/// `supportedLanguageIDs` lists the language codes a mode may use with its
/// models.
QList<Mode> compatibleModes(const QList<Mode>& modes, const Model& model, ModelType modelType,
                            const std::function<QStringList(const Mode&)>& supportedLanguageIDs);

/// The confirmation's message for `compatible` of `total` modes.
QString useInAllModesMessage(qsizetype compatible, qsizetype total, bool voice);

} // namespace ModelDetailsRules

} // namespace velm
