/*
 * Builds one fixed window content for the drawn scenes and returns it by value, so each caller
 * gets its own copy to alter.
 */
#pragma once

#include "ui/tour/scenes/DesktopAppWindow.h"

namespace velm::test {

/// A small sample meeting for the drawn scenes: two speakers, five lines.
inline DesktopAppWindowContent tourSceneSample()
{
    DesktopAppWindowContent sample;
    sample.title = QStringLiteral("Friday lunch");
    sample.speakerNames = {QStringLiteral("Maren"), QStringLiteral("Tobin")};
    const QStringList lines = {
        QStringLiteral("Let's plan Friday's team lunch; we haven't been out together in a while."),
        QStringLiteral("How about pizza?"),
        QStringLiteral("Good idea. Do you have a place in mind?"),
        QStringLiteral("The one on the corner has a quiet table in the back for six."),
        QStringLiteral("Great, who is coming?"),
    };
    // Start times in the order of the lines. The loop runs to lines.size() and indexes this plain
    // array unchecked, so a line added above needs a start here too.
    const double starts[] = {0, 7, 12, 18, 27};
    for (int i = 0; i < lines.size(); ++i) {
        MeetingTranscriptSegment segment;
        segment.id = i;
        // The remainder gives 0, 1, 0, 1, 0, so Maren has the first, third and fifth lines. Index
        // and name must come from the same value to agree.
        segment.speaker.index = i % 2;
        segment.speaker.name = sample.speakerNames.at(i % 2);
        segment.start = starts[i];
        segment.text = lines.at(i);
        sample.segments.push_back(segment);
    }
    sample.eventTime = QStringLiteral("10:15 AM");
    return sample;
}

} // namespace velm::test
