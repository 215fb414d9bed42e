#pragma once

#include "velmomarkdown/TextRange.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace velm {

/// A system writing-assistant run over the editor's text, as a state
/// machine: begun and ended by the platform, told a proofreading run from a
/// rewrite by its first edit, keeping its panel where it first appeared and
/// the text as it was after an undo inside the run. Desktops without such a
/// service never begin one, so the editor never suspends itself for it; the
/// entry points are public so the machine is tested as it stands. Main thread only.
class WritingToolsSession {
public:
    enum class Mode { unknown, proofread, rewrite };

    void begin(const std::optional<QString>& documentId, velmomarkdown::TextRange selection);
    bool isActive() const { return m_active; }
    Mode mode() const { return m_mode; }
    const std::optional<velmomarkdown::TextRange>& initialSelection() const { return m_initialSelection; }

    /// The first text change decides the mode: one edit replacing at least
    /// max(10, 0.6 x the selection) characters is a rewrite.
    Mode detectMode(int editedLength);
    /// An undo inside the run; `text` is the text right after it.
    void noteUndo(const QString& text);

    /// The panel, when found: its first origin is kept.
    void capturePanel(QPointF origin);
    /// Where a moved panel goes back to; none when it moved 0.5 points or less.
    std::optional<QPointF> pinnedOrigin(QPointF current) const;

    struct Ending {
        /// False when another document is shown now: leave text and owner alone.
        bool touchesText = false;
        /// The text to hand back: the one after an undo in the run, else the shown one.
        QString finalText;
        /// The editor rebuilds from `finalText` (it is not what it shows).
        bool rebuild = false;
    };
    /// None when no run was active.
    std::optional<Ending> end(const std::optional<QString>& currentDocumentId, const QString& shownText);

private:
    bool m_active = false;
    std::optional<QString> m_startDocumentId;
    std::optional<velmomarkdown::TextRange> m_initialSelection;
    Mode m_mode = Mode::unknown;
    bool m_undone = false;
    std::optional<QString> m_postUndoText;
    std::optional<QPointF> m_panelOrigin;
};

} // namespace velm
