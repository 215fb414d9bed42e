#include "meeting/MeetingHeldWritesRestore.h"

#include "history/MeetingWriteSpill.h"
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace velm {

namespace {

QString tr(const char* text, int count = -1)
{
    return QCoreApplication::translate("MeetingHeldWritesRestore", text, nullptr, count);
}

/// "the meeting of <its start>", from the folder's name (its start in Unix seconds).
QString meetingOf(const QString& folderPath)
{
    bool isNumber = false;
    const qint64 seconds = QFileInfo(folderPath).fileName().toLongLong(&isNumber);
    if (!isNumber)
        return tr("a meeting");
    return tr("the meeting of %1")
        .arg(QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), QLocale::ShortFormat));
}

} // namespace

void MeetingHeldWritesRestore::restore(const QStringList& roots, const RecordingMetadataWriter& writer,
                                       DesktopNotifications* notices)
{
    for (const QString& root : roots) {
        for (const MeetingWriteSpill::Restored& restored : MeetingWriteSpill::restore(root, writer)) {
            if (!notices)
                continue;
            if (restored.stillHeld) {
                //: Context: meetings.notice; Title when what a full disk refused still cannot be put back at start.
                notices->show({tr("A meeting is not saved yet"),
                               //: Context: meetings.notice; Body of that notice.
                               tr("The disk is still full. What it refused of %1 is kept in %2 and put back when "
                                  "Velmorandine starts with room on the disk.")
                                   .arg(meetingOf(restored.folderPath), root),
                               {}});
                continue;
            }
            QStringList lost;
            if (restored.recordLost)
                lost << tr("the notes, name and transcript changed while the disk was full");
            const int seconds = int(std::lround(restored.audioSecondsLost));
            if (seconds > 0)
                lost << tr("%n s of audio", seconds);
            if (lost.isEmpty())
                continue;
            //: Context: meetings.notice; Title when part of a meeting was lost as the program ended on a full disk.
            notices->show({tr("Part of a meeting could not be saved"),
                           //: Context: meetings.notice; Body: what was lost, of which meeting.
                           tr("Velmorandine ended while the disk was full: of %1, %2 could not be saved.")
                               .arg(meetingOf(restored.folderPath), lost.join(tr(" and "))),
                           {}});
        }
    }
}

} // namespace velm
