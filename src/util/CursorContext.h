#pragma once

#include "util/TextRange.h"

#include <QString>

#include <optional>

namespace velm {

/// The characters around the insertion point of a focused text element. Each
/// character field is one user-perceived character or absent.
struct CursorContext {
    /// The character that ends at the selection start.
    std::optional<QString> characterBefore;
    /// The character at the selection end.
    std::optional<QString> characterAfter;
    /// The nearest character before the selection start that is not white space.
    std::optional<QString> lastNonWhitespaceBefore;
    /// A line break lies between `lastNonWhitespaceBefore` and the selection start.
    bool hasNewlineBeforeLastNonWhitespace = false;

    bool operator==(const CursorContext&) const = default;

    /// Computed from an element's text value and selected range (UTF-16
    /// units). Without a value, without a selection, or with a selection
    /// outside the value, every field is absent. Any thread.
    static CursorContext make(const std::optional<QString>& value, const std::optional<TextRange>& selection);
};

} // namespace velm
