#pragma once

#include <QString>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The capsule above the chat bubble: the agent's logo (the close mark while
/// hovered), "project • branch", the bypass badge and the count of the other
/// waiting sessions. Main thread only.
class ChatSurfaceHeaderPill : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit ChatSurfaceHeaderPill(QWidget* parent = nullptr);

    void setContent(const QString& agent, const QString& subtitle, bool bypass, int waitingSessions);
    void setTextOpacity(double opacity);
    QString agent() const { return m_agent; }
    QString subtitle() const { return m_subtitle; }
    /// The subtitle as drawn: whole, unless it is wider than the widest
    /// panel allows.
    QString shownSubtitle() const;
    bool showsBypassBadge() const { return m_bypass; }
    /// The count badge's text; empty when it is not shown.
    QString waitingCountText() const;
    /// The pointer is over the logo square: it shows the close mark.
    bool isLogoHovered() const { return m_logoHovered; }
    QRectF logoRect() const;
    QRectF bypassCloseRect() const;
    QSize sizeHint() const override;

signals:
    /// A click on the close mark or the context menu's "Disable for session".
    void disableRequested();
    void revokeBypassRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Geometry {
        QRectF logo, subtitle, bypass, bypassClose, count;
        qreal width = 0;
    };
    Geometry geometry() const;
    QFont subtitleFont() const;

    QString m_agent;
    QString m_subtitle;
    bool m_bypass = false;
    int m_waiting = 0;
    double m_textOpacity = 1;
    bool m_logoHovered = false;
};

} // namespace velm
