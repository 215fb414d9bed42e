#include "meeting/speakers/MeetingCaptureReading.h"

#include "meeting/speakers/MeetingParticipantReaders.h"

#include <QRegularExpression>
#include <QSet>

namespace velm::MeetingCaptureReading {
namespace {

QSet<QString> names(const QList<MeetingParticipant>& participants, bool speakingOnly)
{
    QSet<QString> set;
    for (const MeetingParticipant& participant : participants)
        if (!speakingOnly || participant.isActiveSpeaker)
            set.insert(participant.name);
    return set;
}

bool anySpeaking(const QList<MeetingParticipant>& participants)
{
    for (const MeetingParticipant& participant : participants)
        if (participant.isActiveSpeaker)
            return true;
    return false;
}

} // namespace

QList<ParticipantWindow> participantWindows(const MeetingAXCapture& capture)
{
    QList<ParticipantWindow> windows;
    for (const MeetingAXNode& root : capture.roots) {
        auto roster = MeetingParticipantReaders::readParticipants({root}, capture.app);
        if (!roster.participants.isEmpty())
            windows.append({&root, std::move(roster.participants)});
    }
    return windows;
}

bool hasMultipleMeetingWindows(const QList<ParticipantWindow>& windows, MeetingApp app)
{
    if (windows.size() < 2)
        return false;
    switch (app) {
    case MeetingApp::teams: {
        static const QLatin1String compact("meeting compact view | ");
        QSet<QString> titles;
        for (const ParticipantWindow& window : windows) {
            QString title = window.root->title.toLower();
            if (title.startsWith(compact))
                title = title.mid(compact.size());
            titles.insert(title);
        }
        return titles.size() > 1;
    }
    case MeetingApp::zoom:
    case MeetingApp::slack: return true;
    case MeetingApp::meet: {
        static const QRegularExpression code(QStringLiteral("^meet - [a-z]{3}-[a-z]{4}-[a-z]{3}(?= |$)"));
        QSet<QString> codes;
        bool everyWindowHasCode = true;
        for (const ParticipantWindow& window : windows) {
            const auto match = code.match(window.root->title.toLower());
            if (match.hasMatch())
                codes.insert(match.captured().mid(7));
            else
                everyWindowHasCode = false;
        }
        if (codes.size() > 1)
            return true;
        if (everyWindowHasCode)
            return false;
        const QSet<QString> first = names(windows.first().participants, false);
        for (qsizetype i = 1; i < windows.size(); ++i) {
            const QSet<QString> other = names(windows[i].participants, false);
            if (first.isEmpty() || other.isEmpty() || !first.intersects(other))
                return true;
        }
        return false;
    }
    }
    return false;
}

bool windowsDisagreeOnSpeaker(const QList<ParticipantWindow>& windows, MeetingApp app)
{
    QList<QSet<QString>> speaking;
    for (const ParticipantWindow& window : windows)
        if (app != MeetingApp::teams || anySpeaking(window.participants))
            speaking.append(names(window.participants, true));
    if (speaking.size() < 2)
        return false;
    for (qsizetype i = 1; i < speaking.size(); ++i)
        if (speaking[i] != speaking.first())
            return true;
    return false;
}

SpeakerReading speakerReading(const MeetingAXCapture& capture)
{
    SpeakerReading reading;
    const auto windows = participantWindows(capture);
    reading.attributionWithheld = hasMultipleMeetingWindows(windows, capture.app);
    reading.activityWithheld = windowsDisagreeOnSpeaker(windows, capture.app);
    bool meetIndicator = false;
    if (!reading.attributionWithheld) {
        reading.participants = MeetingParticipantReaders::readParticipants(capture.roots, capture.app).participants;
        meetIndicator =
            capture.app == MeetingApp::meet && !reading.activityWithheld && anySpeaking(reading.participants);
    }
    const int errors = capture.speakerErrors();
    const bool truncated = capture.speakerWasTruncated();
    if (reading.activityWithheld || (errors > 0 && !meetIndicator) || (errors == 0 && truncated && !meetIndicator))
        for (MeetingParticipant& participant : reading.participants)
            participant.isActiveSpeaker = false;
    reading.isReliable =
        reading.attributionWithheld || reading.activityWithheld || meetIndicator || (errors == 0 && !truncated);
    return reading;
}

QString summary(const MeetingAXCapture& capture)
{
    const auto windows = participantWindows(capture);
    const SpeakerReading reading = speakerReading(capture);
    const int errors = capture.speakerErrors();
    const bool truncated = capture.speakerWasTruncated();
    QString status;
    if (truncated)
        status = QStringLiteral("capture truncated");
    else if (errors >= 1)
        status = QStringLiteral("AX read failed");
    else if (hasMultipleMeetingWindows(windows, capture.app))
        status = QStringLiteral("multiple meeting windows; attribution withheld");
    else if (windowsDisagreeOnSpeaker(windows, capture.app))
        status = QStringLiteral("meeting windows disagree on speaker; activity withheld");
    else if (capture.roots.isEmpty())
        status = QStringLiteral("no matching meeting window");
    else if (reading.participants.isEmpty())
        status = QStringLiteral("no recognized participant tiles");
    else if (anySpeaking(reading.participants))
        status = QStringLiteral("speaking indicator captured");
    else
        status = QStringLiteral("roster only; no speaking indicator");
    QString line = meetingAppRawValue(capture.app) + QStringLiteral(" [") + capture.bundleID +
                   QStringLiteral(", pid ") + QString::number(capture.processID) + QStringLiteral("]: ") + status +
                   QStringLiteral("; ") + QString::number(reading.participants.size()) + QStringLiteral(" names");
    if (errors == 0 && !truncated && capture.readErrors >= 1)
        line +=
            QStringLiteral("; ") + QString::number(capture.readErrors) + QStringLiteral(" non-speaker AX read errors");
    if (capture.windowDiscovery) {
        int visited = 0;
        for (const MeetingAXWindowDiscovery& record : *capture.windowDiscovery)
            visited += record.visited;
        line += QStringLiteral("; discovered ") + QString::number(capture.windowDiscovery->size()) +
                QStringLiteral(" windows, ") + QString::number(visited) + QStringLiteral(" discovery nodes");
    }
    return line;
}

std::optional<MeetingAXCapture> soleCaptureWithParticipants(const QList<MeetingAXCapture>& captures)
{
    std::optional<MeetingAXCapture> found;
    int count = 0;
    for (const MeetingAXCapture& capture : captures)
        if (!speakerReading(capture).participants.isEmpty()) {
            ++count;
            found = capture;
        }
    return count == 1 ? found : std::nullopt;
}

} // namespace velm::MeetingCaptureReading
