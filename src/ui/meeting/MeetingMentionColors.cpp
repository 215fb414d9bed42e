#include "ui/meeting/MeetingMentionColors.h"

#include "history/SpeakerLabel.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "util/ContentBudget.h"

#include "velmomarkdown/MentionColorIndex.h"

#include <QSet>

namespace velm {

namespace {

/// Each speaker's mention label and colour, from the last row back, each
/// speaker once, until `visit` says stop.
template <typename Rows, typename SpeakerOf, typename Visit>
void forEachMentionLabel(const Rows& rows, SpeakerOf speakerOf, const MeetingSpeakerNames& names, Visit visit)
{
    QSet<Speaker> seen;
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        const Speaker& speaker = speakerOf(*row);
        if (speaker.index < 0 || seen.contains(speaker))
            continue;
        seen.insert(speaker);
        QString label = localizedSpeakerLabel(names.value(speaker.index, speaker.name));
        while (!label.isEmpty() && (label.front() == u' ' || label.front() == u'\t'))
            label.remove(0, 1);
        while (!label.isEmpty() && (label.back() == u' ' || label.back() == u'\t'))
            label.chop(1);
        if (label.isEmpty())
            continue;
        if (!visit(label, SpeakerColorPalette::color(speaker.colorIndex.value_or(int(speaker.index)))))
            return;
    }
}

} // namespace

MeetingMentionColors MeetingMentionColors::of(const std::vector<MeetingTranscriptSegment>& rows,
                                              const MeetingSpeakerNames& names)
{
    // Read from the last row back, so that the last speaker with a label
    // decides its colour; each speaker is looked at once (a long meeting has
    // thousands of rows, a meeting file from elsewhere as many speakers).
    MeetingMentionColors colors;
    forEachMentionLabel(
        rows, [](const MeetingTranscriptSegment& row) -> const Speaker& { return row.speaker; }, names,
        [&](const QString& label, const ColorPair& pair) {
            if (colors.listed.contains(label))
                return true;
            if (colors.listed.size() == ContentBudget::kListItems) {
                colors.more = true;
                return false;
            }
            colors.listed.insert(label, {pair.light, pair.dark});
            return true;
        });
    return colors;
}

std::shared_ptr<const velmomarkdown::MentionColorIndex>
MeetingMentionColors::indexOf(const std::vector<Speaker>& speakers, const MeetingSpeakerNames& names)
{
    auto index = std::make_shared<velmomarkdown::MentionColorIndex>();
    forEachMentionLabel(
        speakers, [](const Speaker& speaker) -> const Speaker& { return speaker; }, names,
        [&](const QString& label, const ColorPair& pair) {
            index->insert(label, velmomarkdown::ThemeColor::fixed(pair.light, pair.dark));
            return true;
        });
    return index;
}

MeetingPreparedMentions MeetingPreparedMentions::of(const std::vector<MeetingTranscriptSegment>& rows)
{
    MeetingPreparedMentions prepared;
    prepared.colors = MeetingMentionColors::of(rows, {});
    if (prepared.colors.more) {
        prepared.speakers.reserve(rows.size());
        for (const MeetingTranscriptSegment& row : rows)
            prepared.speakers.push_back(row.speaker);
    }
    return prepared;
}

} // namespace velm
