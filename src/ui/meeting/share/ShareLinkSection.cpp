/*
 * Lays out the access segment and the link button in one row, with an error line below that
 * appears only while it has a message. The segments and the label are created without a parent;
 * adding them to the layouts makes this widget their owner.
 */
#include "ui/meeting/share/ShareLinkSection.h"

#include "ui/meeting/share/ShareAccessSegment.h"
#include "ui/meeting/share/ShareLinkSegment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

ShareLinkSection::ShareLinkSection(ShareFrameClock& clock, const QString& sharePrefix, PanelEnvironment& panels,
                                   QWidget* parent)
    : WidgetBase(parent), m_access(new ShareAccessSegment(nullptr, panels)),
      m_link(new ShareLinkSegment(clock, sharePrefix)), m_error(new QLabel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_access);
    row->addWidget(m_link, 1);
    column->addLayout(row);
    // The 50 points left over are the 2-point gap and 48 for the access segment.
    m_link->setMinimumWidth(288 - 50);
    m_link->setFixedHeight(48);
    setMinimumWidth(288);

    QFont font = m_error->font();
    font.setPixelSize(12);
    m_error->setFont(font);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 59, 48));
    m_error->setPalette(palette);
    m_error->setTextInteractionFlags(Qt::NoTextInteraction);
    m_error->setAccessibleName(QString());
    // Hidden explicitly, so showing the section does not show an empty line.
    m_error->hide();
    column->addWidget(m_error);
}

void ShareLinkSection::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setAccessibleName(message);
    // An empty message hides the label, and a hidden label takes neither height nor spacing in the
    // column.
    m_error->setVisible(!message.isEmpty());
}

} // namespace velm
