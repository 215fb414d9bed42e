/*
 * Takes the live source's current state and turns it into the plain value that the card paints and
 * that its setModel compares with the last one.
 */
#include "ui/meeting/list/MeetingCurrentCardModel.h"

#include "history/SpeakerLabel.h"
#include "ui/meeting/list/MeetingsListLiveSource.h"

#include <QCoreApplication>

namespace velm {

std::optional<MeetingCurrentCardModel> MeetingCurrentCardModel::make(MeetingsListLiveSource& source,
                                                                     const QDateTime& now)
{
    if (source.state() != MeetingsListLiveSource::State::recording)
        return std::nullopt;
    MeetingCurrentCardModel model;
    const QString title = source.liveTitle();
    model.title = title.isEmpty() ? QCoreApplication::translate("MeetingCurrentCard", "Meeting") : title;
    const QDateTime started = source.recordingStartedAt();
    // The start takes part in the comparison, so while the source has no valid one, models made at
    // different `now` values are unequal.
    model.startedAt = started.isValid() ? started : now;
    // Set first, so a segment without an assigned speaker, or no segment at all, keeps it.
    model.speakerColor = neutralSpeakerColor();
    if (const std::optional<MeetingTranscriptSegment> latest = source.latestSegment()) {
        model.latestLine = latest->text;
        if (latest->speaker.index >= 0) {
            model.speaker = localizedSpeakerLabel(latest->speaker.name);
            model.speakerColor = SpeakerColorPalette::color(latest->speaker.index);
        }
    }
    return model;
}

ColorPair MeetingCurrentCardModel::neutralSpeakerColor()
{
    return SpeakerColorPalette::color(-1);
}

} // namespace velm
