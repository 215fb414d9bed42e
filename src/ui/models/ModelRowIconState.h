#pragma once

#include "catalog/Model.h"

#include <QString>

namespace velm {

class ModelManager;

/// What a library row's action icon shows and offers; the first rule that
/// holds wins, in this order.
enum class ModelRowIconState {
    custom,      ///< A user endpoint: trash, deletes the configuration at once.
    cloud,       ///< A passive cloud glyph.
    downloaded,  ///< Trash, deletes the installed files after confirmation.
    downloading, ///< Progress ring with a cross, cancels the download.
    download,    ///< Circled arrow, starts the download.
};

/// The short key that identifies the icon; a new key swaps the icon.
QString stateKey(ModelRowIconState state);

/// The icon state from the model and what the catalogue says of it.
ModelRowIconState rowIconState(const Model& model, bool isReady, double downloadStatus);
ModelRowIconState rowIconState(const Model& model, const ModelManager& manager);

/// A model of an endpoint the user entered (custom or the local model server).
bool isUserEndpointModel(const Model& model);

/// The progress caption of a running download: "42%".
QString progressText(double progress);

} // namespace velm
