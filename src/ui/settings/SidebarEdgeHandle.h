#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QAbstractButton>

#include <memory>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The strip on the divider between sidebar and page: a click collapses or
/// expands the sidebar; resting the pointer on it for 0.3 s shows a chevron
/// cue. After a click the cue stays hidden until the pointer leaves. The
/// pointing-hand cursor is this widget's own.
class SidebarEdgeHandle : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 16;
    static constexpr double kCueDelaySeconds = 0.3;
    static constexpr int kCueFadeMs = 150;
    static constexpr int kCueSize = 24;

    SidebarEdgeHandle(DelayScheduler& scheduler, QWidget* parent = nullptr);
    ~SidebarEdgeHandle() override;

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    bool isHovering() const { return m_hovering; }
    bool isCueShown() const { return m_cueShown; }
    bool isCueSuppressed() const { return m_suppressed; }
    /// The pointer entered (true) or left (false); a repeat is ignored.
    void setHovering(bool hovering);

signals:
    void cueShownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handleClick();
    void cancelCueTask();
    void setCueShown(bool shown);
    void updateAccessibleName();

    DelayScheduler& m_scheduler;
    std::shared_ptr<DelayScheduler::Handle> m_cueTask;
    bool m_collapsed = false;
    bool m_hovering = false;
    bool m_cueShown = false;
    bool m_suppressed = false;
    qreal m_cueAmount = 0;
    QVariantAnimation* m_cueFade;
};

} // namespace velm
