#pragma once

#include <QString>

namespace velm {

struct Model;

/// The displayable form of a partly streamed answer of `model`: a trailing
/// beginning of one of its stop words is held back, whole stop words are
/// removed and the result is trimmed. Without stop words the text is
/// returned unchanged.
QString visibleStreamText(const Model& model, const QString& text);

/// Every stop word of `model` removed from a finished answer, then trimmed;
/// unchanged when the model has no stop words.
QString withoutStopWords(const Model& model, const QString& text);

} // namespace velm
