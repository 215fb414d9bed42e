#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <mutex>

namespace velm {

class ScreenReaderFlag;

/// Who needs other applications' accessibility trees, per process. On Linux
/// the switch that makes Chromium and Electron export their trees is the
/// desktop-wide screen-reader flag, so the registry turns it on only when it
/// was off, keeps it on while any hold lasts, and turns it off when the last
/// hold goes, at exit, and at the next launch after a crash (a record file
/// says that a run left it on). Any thread; one operation at a time.
class MeetingManualAccessibility {
public:
    enum class Owner { speakerCapture, callPresence };

    /// `recordPath`: the file that says the registry turned the flag on.
    MeetingManualAccessibility(ScreenReaderFlag& flag, QString recordPath);

    void acquire(int64_t processID, Owner owner);
    /// The desktop has no second switch for enhanced interfaces: nothing to do
    /// beyond what `acquire` turned on.
    void enableEnhancedUserInterface(int64_t processID);
    void release(Owner owner, const QSet<int64_t>& keeping);
    /// Leaving the application: every hold goes and the flag is restored.
    void releaseAll();
    /// At launch: a run that crashed with the flag on has it turned off.
    void recoverLeftover();

    bool holds(int64_t processID) const;
    bool turnedFlagOn() const;

private:
    struct Hold {
        QSet<Owner> owners;
        bool isOn = false; ///< The flag was seen on, or turned on, for this hold.
    };
    void switchOnLocked(Hold& hold);
    void restoreIfUnusedLocked();
    void writeRecordLocked(bool turnedOn);

    ScreenReaderFlag& m_flag;
    QString m_recordPath;
    mutable std::mutex m_mutex;
    QHash<int64_t, Hold> m_holds;
    bool m_turnedOn = false;
};

} // namespace velm
