#pragma once

#include "ui/markdown/TaskCheckboxInteraction.h"

#include "velmomarkdown/MarkdownEditorConfiguration.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>

namespace velm {

class WideTableOverlay;

/// A QTextEdit that draws what text formats cannot express around the styled
/// text, for the visible blocks only: code-block bands, pictures and mention
/// chips under the text; task boxes, bullets, rules and quote bars over it.
/// Lines are aligned to the device pixels the painter lands on. Pictures of
/// wide tables are left to their overlays. Main thread only.
class MarkdownTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkdownTextEdit(QWidget* parent = nullptr);

    void setConfiguration(const velmomarkdown::MarkdownEditorConfiguration& configuration);
    const velmomarkdown::MarkdownEditorConfiguration& configuration() const { return m_configuration; }
    void setAppearance(velmomarkdown::Appearance appearance);
    velmomarkdown::Appearance appearance() const { return m_appearance; }
    TaskCheckboxInteraction& checkboxInteraction() { return m_checkboxes; }

    /// The union of the line rectangles that `location`..+`length` touches,
    /// in viewport coordinates; empty when nothing is laid out there.
    QRectF rangeRect(int location, int length) const;
    /// Repaints that rectangle, grown by 8 points.
    void invalidateRange(int location, int length);

    /// The checkmark drawn into filled boxes, cached per point size and scale.
    static QImage checkmarkImage(double pointSize, double scale);

    // Wide tables: one sideways-scrolling overlay per table id over the
    // table's place; on the viewport without a reading width, else across the
    // parent's whole width with the picture starting at the text column.
    /// Coalesced: requests within one turn of the event loop update once;
    /// with no overlays shown it updates at once.
    void scheduleWideTableOverlayUpdate();
    void updateWideTableOverlays();
    void shiftWideTableOverlays(double dy);
    void resizeWideTableOverlays(double columnShift);
    void removeWideTableOverlays();
    QList<WideTableOverlay*> wideTableOverlays() const;
    /// Each table's last sideways offset by id, kept across rebuilds.
    QHash<int, int> tableHorizontalScrollOffsets;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Run {
        int start = 0; // document position
        int end = 0;
        QTextCharFormat format; // of the run's first character
    };
    std::vector<Run> runsOf(const QTextBlock& block, int property) const;
    QPointF scrollOffset() const;
    std::vector<QTextBlock> visibleBlocks(const QRectF& clip) const;
    bool selectionIntersects(int start, int end) const;
    QColor resolve(const velmomarkdown::ThemeColor& color) const;

    void paintUnder(QPainter& painter, const QTextBlock& block, double scale);
    void paintOver(QPainter& painter, const QTextBlock& block, double scale);

    velmomarkdown::MarkdownEditorConfiguration m_configuration;
    velmomarkdown::Appearance m_appearance = velmomarkdown::Appearance::light;
    TaskCheckboxInteraction m_checkboxes;
    QHash<int, QPointer<WideTableOverlay>> m_overlays;
    bool m_pendingOverlayUpdate = false;
    QWidget* overlayHost();
};

} // namespace velm
