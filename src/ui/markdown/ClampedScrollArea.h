#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// The scroll area the editor sits in. It keeps the vertical offset inside
/// the document's real extent (which the editor measures better than the
/// content widget's frame), and in fit-content mode it does not scroll: its
/// size hint is the whole document height and wheel events go on to its
/// parent. X11 has no live-resize notification, so the first resize of a
/// burst saves the offset and the burst's end (no resize for 0.2 s) restores
/// and clamps it. Main thread only.
class ClampedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ClampedScrollArea(QWidget* parent = nullptr, DelayScheduler* scheduler = nullptr);
    ~ClampedScrollArea() override;

    static constexpr double kResizeSettleSeconds = 0.2;

    bool fitsContent = false;
    /// Points above the content (the top inset): the offset never goes above -topInset.
    double topInset = 0;
    /// The document height; none falls back to the content widget's height.
    std::function<double()> documentHeight;
    /// Asked once before clamping when the offset lies past the end, so the
    /// editor can measure its full layout first.
    std::function<void()> remeasure;

    /// The offset as the Parts count it: 0 at the content's top, -topInset at most above.
    double offset() const;
    void setOffset(double y);
    void clampScrollPosition();
    QSize sizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double height() const;

    DelayScheduler* m_scheduler;
    std::optional<double> m_offsetBeforeResize;
    std::shared_ptr<DelayScheduler::Handle> m_settle;
};

} // namespace velm
