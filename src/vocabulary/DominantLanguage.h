#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The language most of the text is written in (CLD2's code: "en", "ja",
/// "de", "no", "zh-Hant" ...); none when the recogniser finds none.
std::optional<QString> dominantLanguageCode(const QString& text);

} // namespace velm
