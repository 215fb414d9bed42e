/*
 * Paints a full cover with one centred message and takes the mouse presses on it. The static
 * allowsMeetings holds the rule for when meetings are permitted; the widget does not consult it,
 * so showing and hiding the cover is up to the caller.
 */
#include "ui/meeting/window/MeetingOrganizationLock.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/MeetingStyle.h"

#include <QMouseEvent>
#include <QPainter>

namespace velm {

MeetingOrganizationLock::MeetingOrganizationLock(QWidget* parent) : WidgetBase(parent)
{
    setAccessibleName(text());
    setAttribute(Qt::WA_NoMousePropagation);
}

bool MeetingOrganizationLock::allowsMeetings(const std::optional<OrganizationVaultData>& policy, bool policyUnreadable)
{
    // This comes first because an unreadable policy may arrive as an empty optional, which the
    // next line would take as permission.
    if (policyUnreadable)
        return false;
    return !policy || policy->recordSystemAudioEnabled;
}

QString MeetingOrganizationLock::text()
{
    return tr("Meetings are disabled by your organization.");
}

void MeetingOrganizationLock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette())));
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
}

void MeetingOrganizationLock::mousePressEvent(QMouseEvent* event)
{
    // Nothing under the lock takes the click.
    event->accept();
}

} // namespace velm
