/*
 * Mirrors the view model's save error in a label: each change signal rereads the message, and an
 * absent or empty one hides the line.
 */
#include "ui/meeting/notes/MeetingEditsSaveErrorLine.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/MeetingViewModel.h"

#include <QEvent>

namespace velm {

MeetingEditsSaveErrorLine::MeetingEditsSaveErrorLine(MeetingViewModel& model, QWidget* parent)
    : QLabel(parent), m_model(model)
{
    setObjectName(QStringLiteral("meetingEditsSaveError"));
    setWordWrap(true);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    connect(&model, &MeetingViewModel::editsSaveErrorChanged, this, &MeetingEditsSaveErrorLine::refresh);
    refresh();
}

void MeetingEditsSaveErrorLine::refresh()
{
    const QString message = m_model.editsSaveError().value_or(QString());
    setText(message);
    setAccessibleName(message);
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText,
                 colorSchemeOf(palette()) == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48));
    setPalette(ink);
    setVisible(!message.isEmpty());
}

void MeetingEditsSaveErrorLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // `refresh` sets the label's palette, which itself sends a `PaletteChange`. Answering the
    // application's change instead keeps it from calling itself.
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

} // namespace velm
