#pragma once

#include "modes/Language.h"
#include "modes/Mode.h"

namespace velm {

class ModelManager;

/// The language rules of a mode's models. Main thread only (they read the
/// model catalogue).
namespace ModeLanguages {

/// The languages offered for a mode's voice and language models.
QList<Language> supportedLanguages(const ModelManager& models, const Mode& mode);

/// The mode with a language its models support; `preferred` are the user's
/// system languages, most preferred first.
Mode modeWithSupportedLanguage(const ModelManager& models, const Mode& mode, const QStringList& preferred);

/// The mode with its voice model and translation adapted to a picked
/// language code (the caller stores the code itself).
Mode modeAdjustedForLanguage(const ModelManager& models, const Mode& mode, const QString& code);

/// The user's preferred languages as the system reports them.
QStringList systemPreferredLanguages();

} // namespace ModeLanguages

} // namespace velm
