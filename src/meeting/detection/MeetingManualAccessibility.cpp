#include "meeting/detection/MeetingManualAccessibility.h"

#include "platform/ScreenReaderFlag.h"
#include "util/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velm {

MeetingManualAccessibility::MeetingManualAccessibility(ScreenReaderFlag& flag, QString recordPath)
    : m_flag(flag), m_recordPath(std::move(recordPath))
{
}

void MeetingManualAccessibility::switchOnLocked(Hold& hold)
{
    if (m_flag.isOn() == true) {
        hold.isOn = true;
        return;
    }
    // Recorded before the switch, so a crash right after it still restores.
    writeRecordLocked(true);
    if (!m_flag.set(true)) {
        if (!m_turnedOn)
            writeRecordLocked(false);
        return;
    }
    hold.isOn = true;
    m_turnedOn = true;
    logMessage(QStringLiteral("[MeetingDetection] screen-reader flag turned on to read call windows"));
}

void MeetingManualAccessibility::acquire(int64_t processID, Owner owner)
{
    const std::lock_guard lock(m_mutex);
    auto hold = m_holds.find(processID);
    if (hold == m_holds.end()) {
        hold = m_holds.insert(processID, Hold{{owner}, false});
        switchOnLocked(*hold);
        return;
    }
    hold->owners.insert(owner);
    if (!hold->isOn)
        switchOnLocked(*hold);
}

void MeetingManualAccessibility::enableEnhancedUserInterface(int64_t) {}

void MeetingManualAccessibility::release(Owner owner, const QSet<int64_t>& keeping)
{
    const std::lock_guard lock(m_mutex);
    for (auto hold = m_holds.begin(); hold != m_holds.end();) {
        if (!hold->owners.contains(owner) || keeping.contains(hold.key())) {
            ++hold;
            continue;
        }
        hold->owners.remove(owner);
        hold = hold->owners.isEmpty() ? m_holds.erase(hold) : std::next(hold);
    }
    restoreIfUnusedLocked();
}

void MeetingManualAccessibility::releaseAll()
{
    const std::lock_guard lock(m_mutex);
    m_holds.clear();
    restoreIfUnusedLocked();
}

void MeetingManualAccessibility::restoreIfUnusedLocked()
{
    // One desktop-wide switch: it stays on while any hold still reads a tree.
    if (!m_turnedOn || !m_holds.isEmpty())
        return;
    if (!m_flag.set(false)) {
        logError(QStringLiteral("[MeetingDetection] could not turn the screen-reader flag off again"));
        return;
    }
    m_turnedOn = false;
    writeRecordLocked(false);
    logMessage(QStringLiteral("[MeetingDetection] screen-reader flag turned off again"));
}

void MeetingManualAccessibility::recoverLeftover()
{
    const std::lock_guard lock(m_mutex);
    if (!QFileInfo::exists(m_recordPath))
        return;
    if (m_flag.set(false)) {
        logMessage(QStringLiteral("[MeetingDetection] screen-reader flag left on by an earlier run: turned off"));
        writeRecordLocked(false);
    }
}

void MeetingManualAccessibility::writeRecordLocked(bool turnedOn)
{
    if (!turnedOn) {
        QFile::remove(m_recordPath);
        return;
    }
    QDir().mkpath(QFileInfo(m_recordPath).path());
    QSaveFile record(m_recordPath);
    if (!record.open(QIODevice::WriteOnly) || record.write("on\n") < 0 || !record.commit())
        logError(QStringLiteral("[MeetingDetection] could not write %1: %2").arg(m_recordPath, record.errorString()));
}

bool MeetingManualAccessibility::holds(int64_t processID) const
{
    const std::lock_guard lock(m_mutex);
    return m_holds.contains(processID);
}

bool MeetingManualAccessibility::turnedFlagOn() const
{
    const std::lock_guard lock(m_mutex);
    return m_turnedOn;
}

} // namespace velm
