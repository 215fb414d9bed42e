/*
 * Names depend only on the stored id and the word, so repeated calls agree.
 */
#include "ui/meeting/notes/MeetingNotesCommandScope.h"

namespace velm {

QString MeetingNotesCommandScope::commandName(const QString& word) const
{
    return QStringLiteral("MeetingNotes.") + m_id.toString(QUuid::WithoutBraces).toUpper() + u'.' + word;
}

} // namespace velm
