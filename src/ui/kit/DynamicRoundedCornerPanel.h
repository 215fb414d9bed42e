#pragma once

#include "ui/kit/KeyablePanel.h"

#include <QPointer>

#include <functional>

class QWindow;

namespace velm {

class DynamicRoundedCornerView;

/// A borderless floating panel whose content is a rounded surface, movable
/// by its background. Closing it only hides it.
class DynamicRoundedCornerPanel : public KeyablePanel {
    Q_OBJECT
public:
    using CursorHook = std::function<void(QEvent* event)>;

    /// `translucent`: the window system composites, so the corners can be
    /// see-through.
    explicit DynamicRoundedCornerPanel(const QRect& contentRect, bool translucent = true, QWidget* parent = nullptr);

    DynamicRoundedCornerView* containerView() const { return m_containerView; }

    /// Called after the panel has handled a left press or release, a move
    /// without buttons held, or the pointer entering it.
    void setUpdateCursorAfterEvent(CursorHook hook) { m_updateCursorAfterEvent = std::move(hook); }
    const CursorHook& updateCursorAfterEvent() const { return m_updateCursorAfterEvent; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void watchWindowHandle();

    DynamicRoundedCornerView* m_containerView = nullptr;
    CursorHook m_updateCursorAfterEvent;
    QPointer<QWindow> m_watchedWindow;
};

} // namespace velm
