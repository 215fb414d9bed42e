#pragma once

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QParallelAnimationGroup>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Bar heights of a drawn waveform preview that ripple when asked: each bar
/// shrinks to half and grows back, one after the other, and ends at the
/// height it started from.
class WaveRipple : public QObject {
    Q_OBJECT
public:
    explicit WaveRipple(QList<qreal> heights, QObject* parent = nullptr);
    const QList<qreal>& heights() const { return m_heights; }
    const QList<qreal>& restingHeights() const { return m_resting; }
    /// `duration` per half, bar i starting after i × `stagger` (seconds).
    void ripple(qreal duration, qreal stagger);
    bool isRunning() const;

signals:
    void changed();

private:
    QList<qreal> m_resting;
    QList<qreal> m_heights;
    QParallelAnimationGroup m_group;
};

/// One picture tile of the recording window card: a drawn preview in a
/// framed box with its title under it, outlined in blue when selected.
class SelectionTile : public ButtonBase {
    Q_OBJECT
public:
    using Preview = std::function<void(QPainter& painter, const QRectF& box, bool selected, bool dark)>;

    SelectionTile(const QString& title, QSizeF box, qreal cornerRadius, Preview preview, QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    QSize sizeHint() const override;

    /// The previews.
    static void paintClassic(QPainter& painter, const QRectF& box, const QList<qreal>& bars);
    static void paintMini(QPainter& painter, const QRectF& box, const QList<qreal>& bars);
    static void paintNone(QPainter& painter, const QRectF& box, bool dark);
    /// A small window in the light (0), dark (1) or split automatic (-1) look.
    static void paintTheme(QPainter& painter, const QRectF& box, int look, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF m_box;
    qreal m_radius;
    Preview m_preview;
};

} // namespace velm
