#pragma once

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace velm {

/// A child widget laid over its whole parent: a black backdrop that dims the
/// parent and a sheet centred on it, faded and grown in on opening.
class DimmingOverlay : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kBackdropOpacity = 0.45;
    static constexpr int kOpenMilliseconds = 240;

    explicit DimmingOverlay(QWidget* host);

    /// Shows `sheet` (taking it) over the host and animates the backdrop in.
    void present(QWidget* sheet, QSize sheetSize);
    /// Animates out over `milliseconds` (0: at once), then removes the sheet
    /// and emits `closed`.
    void close(int milliseconds);

    bool isShown() const { return m_sheet != nullptr; }
    /// False from the start of a close: a second close does nothing.
    bool isAnimatedIn() const { return m_animatedIn; }
    QWidget* sheet() const { return m_sheet; }
    qreal shown() const { return m_shown; }

signals:
    void closed();
    /// A click on the dimmed backdrop, outside the sheet.
    void backdropClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void animateTo(qreal target, int milliseconds);
    void placeSheet();

    QPointer<QWidget> m_sheet;
    QSize m_sheetSize;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_animation;
    qreal m_shown = 0;
    bool m_animatedIn = false;
    int m_closeGeneration = 0;
};

} // namespace velm
