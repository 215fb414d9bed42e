#include "meeting/MeetingHeldWritesRestore.h"

#include "history/MeetingWriteSpill.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/MeetingScheduler.h"
#include "platform/DesktopNotifications.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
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

MeetingHeldWritesRestore::MeetingHeldWritesRestore(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    if (m_deps.notifications)
        m_observer = m_deps.notifications->addObserver(QString(notifications::recordingSaved), nullptr,
                                                       [this](const Notification&) {
                                                           if (!m_held.isEmpty())
                                                               retry();
                                                       });
}

MeetingHeldWritesRestore::~MeetingHeldWritesRestore()
{
    if (m_deps.notifications && m_observer)
        m_deps.notifications->removeObserver(m_observer);
}

bool MeetingHeldWritesRestore::holdsCopies() const
{
    return !m_held.isEmpty();
}

void MeetingHeldWritesRestore::restore()
{
    for (const QString& root : m_deps.roots)
        putBack(root, nullptr);
    // Held in memory only when the program ended: the reserve names it.
    const QStringList unfinished = MeetingRecovery::unfinishedMeetingFolders(m_deps.recordingsFolder());
    for (const MeetingWriteSpill::LostInMemory& lost : MeetingWriteSpill::lostInMemory(unfinished)) {
        if (!m_deps.notices)
            continue;
        QStringList what;
        if (lost.record)
            what << tr("the notes, name and transcript changed while the disk was full");
        if (lost.audio)
            what << tr("the audio recorded while the disk was full");
        m_deps.notices->show({tr("Part of a meeting could not be saved"),
                              tr("Velmorandine ended while the disk was full: of %1, %2 could not be saved.")
                                  .arg(meetingOf(lost.folderPath), what.join(tr(" and "))),
                              {}});
    }
    schedule();
}

void MeetingHeldWritesRestore::retry()
{
    const QHash<QString, QSet<QString>> held = m_held;
    for (auto entry = held.begin(); entry != held.end(); ++entry)
        putBack(entry.key(), &entry.value());
    schedule();
}

void MeetingHeldWritesRestore::schedule()
{
    if (m_held.isEmpty()) {
        m_timer.reset();
        m_delay = kFirstRetrySeconds;
        m_waited = 0;
        return;
    }
    if (m_timer)
        return;
    m_waited = 0;
    m_timer = m_deps.scheduler.repeat(1.0, [this] {
        m_waited += 1.0;
        if (m_waited < m_delay)
            return;
        m_waited = 0;
        m_delay = std::min(m_delay * 2, kLastRetrySeconds);
        retry();
    });
}

void MeetingHeldWritesRestore::putBack(const QString& root, const QSet<QString>* only)
{
    const std::optional<QSet<QString>> ids = only ? std::optional<QSet<QString>>(*only) : std::nullopt;
    const std::vector<MeetingWriteSpill::Restored> found =
        MeetingWriteSpill::restore(root, m_deps.recordingsFolder(), m_deps.writer, ids, m_deps.files);
    QSet<QString> stillHeld;
    for (const MeetingWriteSpill::Restored& restored : found) {
        const QString id = QFileInfo(restored.copyPath).fileName();
        const bool toldHeld = m_toldHeld.contains(restored.copyPath);
        if (restored.stillHeld) {
            stillHeld.insert(id);
            m_toldHeld.insert(restored.copyPath);
        } else {
            m_toldHeld.remove(restored.copyPath);
        }
        // Put back while the windows may show the meeting: it reaches them
        // as any save does, so that their next write keeps it.
        if (!restored.stillHeld && !restored.rootRefused && m_deps.putBackStored)
            m_deps.putBackStored(restored.folderPath);
        DesktopNotifications* notices = m_deps.notices;
        if (!notices)
            continue;
        if (restored.rootRefused) {
            //: Context: meetings.notice; Title when a folder of held meeting copies is not a private one.
            notices->show({tr("Held meeting copies were not used"),
                           //: Context: meetings.notice; Body: the folder and why it is not trusted.
                           tr("Velmorandine did not read or change what is in %1: %2.")
                               .arg(restored.folderPath, restored.problem),
                           {}});
            continue;
        }
        if (restored.stillHeld) {
            if (toldHeld)
                continue;
            //: Context: meetings.notice; Title when what a full disk refused still cannot be put back.
            notices->show({tr("A meeting is not saved yet"),
                           restored.diskFull
                               //: Context: meetings.notice; Body of that notice.
                               ? tr("The disk is still full. What it refused of %1 is kept in %2 and put back as "
                                    "soon as there is room on the disk.")
                                     .arg(meetingOf(restored.folderPath), restored.copyPath)
                               //: Context: meetings.notice; Body when the put-back failed for another reason.
                               : tr("What the disk refused of %1 is kept in %2 and cannot be put back yet: %3. It is "
                                    "tried again while Velmorandine runs.")
                                     .arg(meetingOf(restored.folderPath), restored.copyPath, restored.problem),
                           {}});
            continue;
        }
        if (!restored.keptAside.isEmpty()) {
            QString body = tr("What the full disk refused of %1 was not put back: %2. It is kept in %3.")
                               .arg(meetingOf(restored.folderPath), restored.problem, restored.keptAside);
            if (restored.recordKeptAside)
                body +=
                    QLatin1Char(' ') + tr("The notes, name and transcript it held are in %1.")
                                           .arg(QDir(restored.keptAside).filePath(MeetingWriteSpill::kRecordFileName));
            //: Context: meetings.notice; Title when a held copy was kept beside the meeting instead of put back.
            notices->show({tr("Part of a meeting was kept aside"), body, {}});
            continue;
        }
        QStringList lost;
        if (restored.recordLost)
            lost << tr("the notes, name and transcript changed while the disk was full");
        const int seconds = int(std::lround(restored.audioSecondsLost));
        if (seconds > 0)
            lost << tr("%n s of audio", seconds);
        if (!lost.isEmpty()) {
            //: Context: meetings.notice; Title when part of a meeting was lost as the program ended on a full disk.
            notices->show({tr("Part of a meeting could not be saved"),
                           //: Context: meetings.notice; Body: what was lost, of which meeting.
                           tr("Velmorandine ended while the disk was full: of %1, %2 could not be saved.")
                               .arg(meetingOf(restored.folderPath), lost.join(tr(" and "))),
                           {}});
        } else if (toldHeld) {
            //: Context: meetings.notice; Title when what was held off a full disk is back in the meeting.
            notices->show({tr("The meeting is saved again"),
                           //: Context: meetings.notice; Body of that notice.
                           tr("What the full disk refused of %1 was put back.").arg(meetingOf(restored.folderPath)),
                           {}});
        }
    }
    if (stillHeld.isEmpty())
        m_held.remove(root);
    else
        m_held.insert(root, stillHeld);
}

} // namespace velm
