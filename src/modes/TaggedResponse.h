#pragma once

#include <QString>

namespace velm {

/// The answer of a language model taken out of its response tags, with
/// incomplete tag pieces at the ends removed and white space trimmed.
/// Any thread.
QString extractTaggedResponse(const QString& raw);

} // namespace velm
