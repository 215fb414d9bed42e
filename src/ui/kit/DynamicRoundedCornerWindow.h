#pragma once

#include "ui/kit/KeyableWindow.h"

namespace velm {

class DynamicRoundedCornerView;

/// A window without title bar or frame whose content is a rounded surface,
/// movable by its background. Closing it only hides it.
class DynamicRoundedCornerWindow : public KeyableWindow {
    Q_OBJECT
public:
    /// `translucent`: the window system composites, so the corners can be
    /// see-through.
    explicit DynamicRoundedCornerWindow(const QRect& contentRect, bool translucent = true, QWidget* parent = nullptr);

    DynamicRoundedCornerView* containerView() const { return m_containerView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DynamicRoundedCornerView* m_containerView = nullptr;
};

} // namespace velm
