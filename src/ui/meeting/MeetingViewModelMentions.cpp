// The colours of the speakers that the notes can mention.
#include "ui/meeting/MeetingViewModel.h"

#include "ui/meeting/MeetingMentionColors.h"

#include "velmomarkdown/MentionColorIndex.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velm {

QMap<QString, std::pair<QColor, QColor>> MeetingViewModel::speakerMentionColors() const
{
    // Kept until the transcript or the names change: the notes panes ask on
    // every keystroke. The rest are found by name in
    // `speakerMentionColorIndex`.
    if (m_mentionColors)
        return *m_mentionColors;
    MeetingMentionColors colours = MeetingMentionColors::of(m_session.segments, m_speakerNames);
    m_mentionColors = colours.listed;
    // The cache of a getter: the model itself is as it was.
    auto* self = const_cast<MeetingViewModel*>(this);
    if (!colours.more) {
        self->m_mentionIndex.reset();
    } else if (!m_mentionIndexBuilding && m_mentionIndexGeneration != m_mentionGeneration) {
        std::vector<Speaker> speakers;
        speakers.reserve(m_session.segments.size());
        for (const MeetingTranscriptSegment& row : m_session.segments)
            speakers.push_back(row.speaker);
        auto building = self->buildMentionIndex(std::move(speakers));
        QCoro::connect(std::move(building), self, [] {});
    }
    return colours.listed;
}

void MeetingViewModel::adoptPreparedMentions(MeetingPreparedMentions prepared)
{
    // Made from these rows with no names given: what the first ask would
    // make here, without walking the rows on this thread.
    if (!m_speakerNames.isEmpty())
        return;
    m_mentionColors = std::move(prepared.colors.listed);
    if (!prepared.colors.more) {
        m_mentionIndex.reset();
    } else if (!m_mentionIndexBuilding && m_mentionIndexGeneration != m_mentionGeneration) {
        auto building = buildMentionIndex(std::move(prepared.speakers));
        QCoro::connect(std::move(building), this, [] {});
    }
}

QCoro::Task<void> MeetingViewModel::buildMentionIndex(std::vector<Speaker> speakers)
{
    // Labelling a hundred thousand speakers takes a while: on a worker, from
    // the speakers and names as they are now. A change meanwhile starts
    // another build once it is asked for. The palette read the desktop's
    // scheme on this thread already, for the list's speakers.
    m_mentionIndexBuilding = true;
    const int generation = m_mentionGeneration;
    QFuture<std::shared_ptr<const velmomarkdown::MentionColorIndex>> building =
        QtConcurrent::run([speakers = std::move(speakers), names = m_speakerNames] {
            return MeetingMentionColors::indexOf(speakers, names);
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
