#pragma once

#include <QtGlobal>

namespace velm {

/// A half-open range of UTF-16 offsets in a QString.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

} // namespace velm
