#pragma once

#include "catalog/Model.h"
#include "shell/AppTheme.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// A model's logo that shows its download: dimmed to 40 percent while the
/// download runs, with a pie wedge at full opacity growing clockwise from
/// 12 o'clock; whole again when the download ends or stops. `size` points
/// square; clicks pass through. Main thread only.
class ModelDownloadProgressLogo : public WidgetBase {
    Q_OBJECT
public:
    ModelDownloadProgressLogo(Model model, qreal progress, bool isDownloading, bool isLocked, qreal size,
                              qreal cornerRadius, QWidget* parent = nullptr);

    /// Progress is clamped to 0 to 1; not a number counts as 0.
    void setProgress(qreal progress);
    void setDownloading(bool downloading);
    void setLocked(bool locked);

    qreal progress() const { return m_progress; }
    /// Downloading and below 1.
    bool isInProgress() const;
    /// The wedge's progress as drawn now (animated).
    qreal displayedProgress() const { return m_shownProgress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(QVariantAnimation* animation, qreal& value, qreal target);

    Model m_model;
    qreal m_progress = 0;
    bool m_isDownloading;
    bool m_isLocked;
    qreal m_size;
    qreal m_cornerRadius;
    AppTheme m_appTheme;
    qreal m_shownProgress = 0;
    qreal m_shownDimming = 0; ///< 1 while in progress, 0 when whole
    QVariantAnimation* m_progressAnimation;
    QVariantAnimation* m_dimmingAnimation;
};

} // namespace velm
