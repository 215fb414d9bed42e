#pragma once

#include "ui/kit/SpeakerColorPalette.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velm {

class MeetingsListLiveSource;

/// What the current-meeting card shows, built from the session controller
/// only while it records. Equal when every field is. A plain value.
struct MeetingCurrentCardModel {
    QString title;
    /// Not shown; it tells one meeting from the next.
    QDateTime startedAt;
    std::optional<QString> speaker;
    ColorPair speakerColor;
    std::optional<QString> latestLine;

    bool operator==(const MeetingCurrentCardModel&) const = default;

    /// None unless the controller records. An empty live title reads
    /// "Meeting"; no start reads `now`; a row without an assigned speaker
    /// (negative index) has no label and the neutral colour.
    static std::optional<MeetingCurrentCardModel> make(MeetingsListLiveSource& source, const QDateTime& now);
    /// The colour of text without a speaker.
    static ColorPair neutralSpeakerColor();
};

} // namespace velm
