#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>

namespace velmomarkdown {

/// What the editing rules need of the text they edit: its text, a
/// replacement, the selection and the question whether a change may happen.
/// The editor view adapts its text widget to it; tests use a plain buffer.
/// Ranges are UTF-16 ranges of `text()`. Main thread only, like the view.
class EditTarget {
public:
    virtual ~EditTarget() = default;

    /// The whole text, line breaks as the stored text has them.
    virtual QString text() const = 0;
    /// Whether replacing `range` with `replacement` may happen. The view
    /// marks the question as its own programmatic edit, so that its typing
    /// rules do not run on it again.
    virtual bool mayReplace(TextRange range, const QString& replacement) = 0;
    /// Replaces the characters of `range` (already clamped to the text).
    /// Moves no selection on purpose; the rules place the caret themselves.
    virtual void replace(TextRange range, const QString& replacement) = 0;
    virtual TextRange selection() const = 0;
    virtual void setSelection(TextRange range) = 0;
};

} // namespace velmomarkdown
