#pragma once

#include "ui/kit/HoverTooltipController.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

/// Gives a widget a hover tooltip: hover changes go to the controller, which
/// shows `content` in the shared tooltip panel. `owner` names the window the
/// widget is in (tooltips of one owner re-use one panel). While suppressed,
/// hovering shows nothing. Lives as long as the widget. Main thread only.
class HoverTooltip : public QObject {
    Q_OBJECT
public:
    HoverTooltip(QWidget* view, HoverTooltipPlacement placement, const QString& owner,
                 HoverTooltipController::ContentFactory content,
                 HoverTooltipController& controller = HoverTooltipController::shared());

    /// A card with a title, subtitle and optional note.
    static HoverTooltip* attachCard(QWidget* view, const QString& title, const QString& subtitle,
                                    HoverTooltipPlacement placement, const QString& owner,
                                    std::optional<int> subtitleLines = std::nullopt,
                                    std::optional<QString> note = std::nullopt);

    void setSuppressed(bool suppressed);
    bool isSuppressed() const { return m_suppressed; }
    /// Receives every hover change, suppressed or not.
    std::function<void(bool)> onHoverChanged;
    QUuid id() const { return m_id; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverChanged(bool hovering);
    QRectF anchor() const;

    QPointer<QWidget> m_view;
    HoverTooltipPlacement m_placement;
    QString m_owner;
    HoverTooltipController::ContentFactory m_content;
    HoverTooltipController& m_controller;
    QUuid m_id = QUuid::createUuid();
    bool m_suppressed = false;
};

} // namespace velm
