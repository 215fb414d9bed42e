#pragma once

#include "history/RecordingMetadata.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace velm {

struct Mode;
struct Model;
class ModelManager;

/// Finds a catalogue model by id; none when the catalogue does not know it.
using ModelLookup = std::function<std::optional<Model>(const QString& id)>;

/// The metadata a new recording starts with: its start time and what the
/// mode says about models, language and options. The session sets the kind.
RecordingMetadata makeMetadata(const Mode& mode, const ModelLookup& voiceModel, const ModelLookup& languageModel,
                               const QDateTime& now = QDateTime::currentDateTimeUtc());
RecordingMetadata makeMetadata(const Mode& mode, const ModelManager& models);

} // namespace velm
