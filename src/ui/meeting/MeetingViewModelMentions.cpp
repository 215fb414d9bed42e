// The colours of the speakers that the notes can mention.
#include "ui/meeting/MeetingViewModel.h"

#include "history/SpeakerLabel.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "util/ContentBudget.h"

#include "velmomarkdown/MentionColorIndex.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace velm {

namespace {

/// Each speaker's mention label and colour, from the last row back, each
/// speaker once, until `visit` says stop. Any thread.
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

QMap<QString, std::pair<QColor, QColor>> MeetingViewModel::speakerMentionColors() const
{
    // Kept until the transcript or the names change: the notes panes ask on
    // every keystroke.
    if (m_mentionColors)
        return *m_mentionColors;
    // Read from the last row back, so that the last speaker with a label
    // decides its colour; each speaker is looked at once (a long meeting has
    // thousands of rows, a meeting file from elsewhere as many speakers).
    // The list holds the last ContentBudget::kListItems speakers to talk:
    // every notes editor and key visits it. The rest are found by name in
    // `speakerMentionColorIndex`.
    QMap<QString, std::pair<QColor, QColor>> colours;
    bool more = false;
    forEachMentionLabel(
        m_session.segments, [](const MeetingTranscriptSegment& row) -> const Speaker& { return row.speaker; },
        m_speakerNames,
        [&](const QString& label, const ColorPair& pair) {
            if (colours.contains(label))
                return true;
            if (colours.size() == ContentBudget::kListItems) {
                more = true;
                return false;
            }
            colours.insert(label, {pair.light, pair.dark});
            return true;
        });
    m_mentionColors = colours;
    // The cache of a getter: the model itself is as it was.
    auto* self = const_cast<MeetingViewModel*>(this);
    if (!more) {
        self->m_mentionIndex.reset();
    } else if (!m_mentionIndexBuilding && m_mentionIndexGeneration != m_mentionGeneration) {
        auto building = self->buildMentionIndex();
        QCoro::connect(std::move(building), self, [] {});
    }
    return colours;
}

QCoro::Task<void> MeetingViewModel::buildMentionIndex()
{
    // Labelling a hundred thousand speakers takes a while: on a worker, from
    // the speakers and names as they are now. A change meanwhile starts
    // another build once it is asked for. The palette read the desktop's
    // scheme on this thread already, for the list's speakers.
    m_mentionIndexBuilding = true;
    const int generation = m_mentionGeneration;
    std::vector<Speaker> speakers;
    speakers.reserve(m_session.segments.size());
    for (const MeetingTranscriptSegment& row : m_session.segments)
        speakers.push_back(row.speaker);
    QFuture<std::shared_ptr<const velmomarkdown::MentionColorIndex>> building =
        QtConcurrent::run([speakers = std::move(speakers), names = m_speakerNames] {
            auto index = std::make_shared<velmomarkdown::MentionColorIndex>();
            forEachMentionLabel(
                speakers, [](const Speaker& speaker) -> const Speaker& { return speaker; }, names,
                [&](const QString& label, const ColorPair& pair) {
                    index->insert(label, velmomarkdown::ThemeColor::fixed(pair.light, pair.dark));
                    return true;
                });
            return std::shared_ptr<const velmomarkdown::MentionColorIndex>(std::move(index));
        });
    const QPointer<MeetingViewModel> self(this);
    auto built = qCoro(building).waitForFinished();
    std::shared_ptr<const velmomarkdown::MentionColorIndex> index = co_await built;
    if (!self)
        co_return;
    m_mentionIndexBuilding = false;
    if (generation != m_mentionGeneration) {
        // Out of date: the next ask builds again.
        m_mentionColors.reset();
        emit speakerMentionColorsChanged();
        co_return;
    }
    m_mentionIndex = std::move(index);
    m_mentionIndexGeneration = generation;
    emit speakerMentionColorsChanged();
}

std::shared_ptr<const velmomarkdown::MentionColorIndex> MeetingViewModel::speakerMentionColorIndex() const
{
    return m_mentionIndex;
}

} // namespace velm
