#pragma once

#include "meeting/session/MeetingSession.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velm {

/// The status text in the toolbar's centre: a running timer while a live
/// meeting records, the meeting's title or its duration otherwise.
struct MeetingToolbarStatus {
    struct Inputs {
        bool isLive = false;
        MeetingPhase phase = MeetingPhase::idle;
        std::optional<QDateTime> recordingStartedAt;
        bool windowTransitioning = false;
        QString sessionName;
        double sessionDuration = 0;
        double revealedTime = 0;
    };

    enum class Style { timestamp, reviewTitle };

    QString text;
    Style style = Style::timestamp;
    /// The text changes every second: a live recording whose window is not
    /// being minimised or restored (then the text stays fixed).
    bool ticks = false;

    static MeetingToolbarStatus forState(const Inputs& inputs, const QDateTime& now);

    /// A reveal time as m:ss or h:mm:ss, rounded to the nearest second
    /// (halves away from zero); a time that is not positive, or not a
    /// number, gives 0:00.
    static QString revealLabel(double seconds);

    /// One line: line breaks become spaces, so a title never wraps.
    static QString oneLine(const QString& text);
};

} // namespace velm
