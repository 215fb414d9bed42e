#include "ui/meeting/toolbar/MeetingMenuContent.h"

#include "ui/pickers/PickerRowLabel.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velm {

MeetingMenuContent::MeetingMenuContent(const QList<Entry>& entries, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(3);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.separatorAbove) {
            m_separatorRows.append(i);
            layout->addSpacing(6);
        }
        auto* row = new PickerRowLabel(entry.label, entry.checked, entry.icon, this);
        row->setEnabled(entry.enabled);
        if (!entry.enabled) {
            auto* dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.4);
            row->setGraphicsEffect(dim);
        }
        connect(row, &PickerRowLabel::clicked, this, [this, i] { emit chosen(i); });
        layout->addWidget(row);
        m_rows.append(row);
    }
    setFixedWidth(200);
}

QList<MeetingMenuContent::Entry> MeetingMenuContent::entries(const QList<MeetingTemplateMenu::Row>& rows)
{
    QList<Entry> result;
    for (const auto& row : rows)
        result.append({row.label, row.icon, row.checked, true, row.secondSection});
    return result;
}

QList<MeetingMenuContent::Entry> MeetingMenuContent::entries(const QList<MeetingActionsMenu::Row>& rows)
{
    QList<Entry> result;
    for (const auto& row : rows) {
        // Agent logos are not in the icon set: the agent row keeps the conversation symbol.
        const QString icon = row.agentLogo ? QStringLiteral("bubble.left.and.bubble.right") : row.icon;
        result.append({row.label, icon, row.checked, row.enabled, false});
    }
    return result;
}

void MeetingMenuContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath surface;
    surface.addRoundedRect(box, 18, 18);
    painter.fillPath(surface, palette().window());
    QColor edge = palette().windowText().color();
    edge.setAlphaF(0.12f);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(surface);
    for (int index : m_separatorRows) {
        const QWidget* row = m_rows.value(index);
        if (!row)
            continue;
        const qreal y = row->geometry().top() - 4.5;
        painter.fillRect(QRectF(4, y, width() - 8, 1), edge);
    }
}

} // namespace velm
