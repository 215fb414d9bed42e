#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A thin strip along an edge or corner of a frameless window that resizes
/// it through the window system when pressed. Invisible; it only shows the
/// resize cursor.
class MeetingWindowEdgeGrip final : public WidgetBase {
    Q_OBJECT
public:
    MeetingWindowEdgeGrip(Qt::Edges edges, QWidget* window);
    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
};

} // namespace velm
