#pragma once

#include "catalog/ModelTypes.h"

#include <QList>

#include <optional>

namespace velm {

/// The model ids the custom model form offers for the outside providers,
/// in their stored order.
const QList<ModelID>& openAIModelIDs();
const QList<ModelID>& groqModelIDs();
const QList<ModelID>& anthropicModelIDs();

/// The type of the first entry with that model id, searching the OpenAI,
/// Groq and Anthropic lists in that order; none when no list has it.
std::optional<ModelType> knownModelType(const QString& modelID);

} // namespace velm
