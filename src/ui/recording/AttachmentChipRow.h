#pragma once

#include <QRectF>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The reply's attachments as a row of chips (symbol, file name, close
/// button); a wheel scrolls the row sideways when it is wider than the
/// composer. Clicking a chip's close button asks for that path's removal.
/// Main thread only.
class AttachmentChipRow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 10 + 24 + 2;

    explicit AttachmentChipRow(QWidget* parent = nullptr);

    void setPaths(const QStringList& paths);
    QStringList paths() const { return m_paths; }
    /// The close button of chip `index`, in this row's coordinates.
    QRectF closeButtonRect(int index) const;

    QSize sizeHint() const override;

signals:
    void removeRequested(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Chip {
        QRectF rect;
        QRectF close;
        QString name;
        QString symbol;
    };
    void layoutChips();
    qreal maximumScroll() const;
    void scrollTo(qreal offset);

    QStringList m_paths;
    QList<Chip> m_chips;
    qreal m_scroll = 0;
    qreal m_contentWidth = 0;
};

} // namespace velm
