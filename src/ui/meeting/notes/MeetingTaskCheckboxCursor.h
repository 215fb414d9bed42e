#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

namespace velm {

class MarkdownEditorCoordinator;
class MarkdownTextEdit;

/// Watches a notes editor's viewport: shows the pointing hand over every
/// drawn task box (and a few points around it) and toggles the box on a click
/// there, as one undoable edit. While the editor is read-only the boxes are
/// inert: the arrow shows and clicks do nothing. An event filter rather than
/// a widget laid over the text, which could not pass other clicks through.
/// Main thread only.
class MeetingTaskCheckboxCursor : public QObject {
    Q_OBJECT
public:
    /// Installs itself on `edit`'s viewport; `coordinator` must outlive it.
    MeetingTaskCheckboxCursor(MarkdownTextEdit& edit, MarkdownEditorCoordinator& coordinator,
                              QObject* parent = nullptr);
    ~MeetingTaskCheckboxCursor() override;

    /// Watches `edit` from now on (the editor shows its document in another
    /// text edit) and lets go of the previous one.
    void setTextEdit(MarkdownTextEdit& edit);

    /// The line start of the box under `point` (viewport coordinates), none
    /// outside every box or while the editor is read-only.
    std::optional<int> boxAt(const QPointF& point) const;

    static constexpr double kMargin = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MarkdownTextEdit> m_edit;
    MarkdownEditorCoordinator& m_coordinator;
    bool m_forwarding = false;
};

} // namespace velm
