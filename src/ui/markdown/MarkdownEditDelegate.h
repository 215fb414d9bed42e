#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>

#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace velm {

/// What the editor's text widget hands to its coordinator before Qt's own
/// handling: every key, input-method event and insertion of data, so that
/// each user edit passes the editing rules and the editor's own undo
/// history first. Main thread only.
class MarkdownEditDelegate {
public:
    virtual ~MarkdownEditDelegate() = default;
    /// True when the key was consumed.
    virtual bool keyPress(QKeyEvent* event) = 0;
    /// True when the event was consumed.
    virtual bool inputMethod(QInputMethodEvent* event) = 0;
    virtual void insertMimeData(const QMimeData* source) = 0;
    /// Whether a paste of `source` would insert anything; looks at types and
    /// names only.
    virtual bool canInsertMimeData(const QMimeData* source) const = 0;
    /// The selection `from` dragged within the editor and dropped at
    /// document position `to` (as it was before the move), carrying
    /// `source`. True when the delegate took the drop.
    virtual bool moveMimeData(const QMimeData* source, velmomarkdown::TextRange from, int to) = 0;

    enum class LinkClick { notHandled, placedCaret, navigated };
    /// A plain click on the link at `index` (value `link`, spanning
    /// `linkRange`); `fraction` is where within the character's glyph it
    /// landed, when known. Both as they were when the button went down.
    virtual LinkClick linkClicked(int index, velmomarkdown::TextRange linkRange, const QString& link,
                                  std::optional<double> fraction) = 0;
    /// Flips the task box on the line starting at `lineStart`, as one undo step.
    virtual void toggleTask(int lineStart) = 0;
};

} // namespace velm
