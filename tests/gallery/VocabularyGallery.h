#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using VocabularyShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The Vocabulary page on settings in a temporary folder: empty with its
/// toasts, filtered, the add field's hints, the replacement field, a word
/// being edited; the import sheet at rest, hovered and with a drag over it;
/// the replacement editor adding and editing; the three notice styles.
void shootVocabulary(const VocabularyShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery
