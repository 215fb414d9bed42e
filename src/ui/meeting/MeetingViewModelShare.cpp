// Published share links follow what the user does to a meeting: the name
// and the notes are sent again in the background.
#include "ui/meeting/MeetingViewModel.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/SpeakerLabel.h"
#include "meeting/share/MeetingNoteExport.h"
#include "meeting/share/MeetingShareService.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "util/ContentBudget.h"
#include "util/Logger.h"

#include "velmomarkdown/MentionColorIndex.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace velm {

namespace {

/// The recording's day in the local time zone; none when its date cannot be read.
std::optional<QDate> shareMeetingDate(const QString& datetime)
{
    QDateTime at = QDateTime::fromString(datetime, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (at.isValid())
        at.setTimeZone(QTimeZone::utc());
    else
        at = QDateTime::fromString(datetime, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime().date();
}

QString shareErrorDescription(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& known) {
        return known.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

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

/// What a published link shows of the notes, as they were at an edit.
struct ShareNotes {
    QString templateName;
    QString name;
    QString summaryBody;
    QString datetime;
    QMap<QString, std::pair<QColor, QColor>> mentions;
};

/// Notes longer than this are put together on a worker.
constexpr qsizetype kShareContentWorkerChars = 64 * 1024;

/// Any thread.
MeetingShareContent shareContent(const ShareNotes& notes)
{
    MeetingSession named;
    named.name = notes.name;
    named.summaryBody = notes.summaryBody;
    QMap<QString, SpeakerColorPair> colours;
    for (auto it = notes.mentions.cbegin(); it != notes.mentions.cend(); ++it)
        colours.insert(it.key(), SpeakerColorPair{it.value().first, it.value().second});

    MeetingShareContent content;
    content.templateName = notes.templateName;
    content.summary = named.summaryText();
    content.meetingTitle = named.name.trimmed();
    content.meetingDate = shareMeetingDate(notes.datetime);
    content.mentionColors = mentionedSpeakerColors(named.summaryBody, colours);
    return content;
}

QCoro::Task<MeetingShareContent> makeShareContent(ShareNotes notes, std::function<void()> built)
{
    if (built)
        built();
    if (notes.summaryBody.size() + notes.name.size() < kShareContentWorkerChars)
        co_return shareContent(notes);
    QFuture<MeetingShareContent> making = QtConcurrent::run([notes = std::move(notes)] { return shareContent(notes); });
    auto made = qCoro(making).waitForFinished();
    MeetingShareContent content = co_await made;
    co_return content;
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

std::optional<QString> MeetingViewModel::shareTemplateName(const QString& key, const Recording& recording) const
{
    if (m_services.templateName) {
        if (auto name = m_services.templateName(key))
            return name;
    }
    if (recording.metadata) {
        if (auto stored = recording.metadata->templateSummary(key))
            return stored->templateName;
    }
    return std::nullopt;
}

void MeetingViewModel::scheduleShareUpdate(const Recording& recording, const std::optional<QString>& templateKey,
                                           const std::optional<MeetingSummaryOutput>& output, bool debounced)
{
    if (!m_services.share || !recording.metadata)
        return;
    const RecordingMetadata& metadata = *recording.metadata;
    const bool templated = templateKey && !templateKey->isEmpty();
    std::optional<MeetingShareLink> link;
    if (templated) {
        const auto stored = metadata.templateSummary(templateKey);
        if (!stored)
            return;
        link = stored->share;
    } else {
        link = metadata.summaryShare;
    }
    if (!link)
        return;

    ShareNotes notes;
    notes.templateName = templated ? shareTemplateName(*templateKey, recording).value_or(QStringLiteral("Summary"))
                                   : QStringLiteral("Summary");
    // Texts and the colour map are shared, not copied: a key in notes of
    // megabytes costs nothing here, the content is put together once the
    // edits pause.
    notes.name = m_session.name;
    notes.summaryBody = m_session.summaryBody;
    if (output) {
        // The meeting keeps the name the user gave it; the generated title
        // only stands in for a missing one, as the window shows it.
        if (notes.name.isEmpty())
            notes.name = output->title;
        notes.summaryBody = output->summaryBody;
    }
    if (!debounced && notes.summaryBody.trimmed().isEmpty())
        return;
    notes.datetime = metadata.datetime;
    notes.mentions = speakerMentionColors();

    HistoryManager* history = m_services.history;
    const std::optional<QString> key = templated ? templateKey : std::nullopt;
    MeetingShareService::FailureHandler onFailure = [history, recording, key,
                                                     id = link->id](std::exception_ptr error) -> QCoro::Task<void> {
        bool unknownLink = false;
        try {
            std::rethrow_exception(error);
        } catch (const MeetingShareError& refused) {
            unknownLink = refused.isRejection(404);
        } catch (...) {
        }
        if (unknownLink && recording.metadata) {
            // The recording in memory forgets it too, so the next edit sends nothing.
            RecordingMetadata& shown = *recording.metadata;
            const auto current = key ? (shown.templateSummary(key) ? shown.templateSummary(key)->share : std::nullopt)
                                     : shown.summaryShare;
            if (current && current->id == id)
                shown.updateShare(std::nullopt, key);
        }
        if (unknownLink && history) {
            // The service no longer knows the link: it goes from the
            // recording unless a newer one has replaced it meanwhile.
            try {
                auto removing = history->updateMeetingShare(recording, key, std::nullopt, id);
                co_await removing;
            } catch (...) {
            }
        }
        logErrorMessage(QStringLiteral("Could not update meeting share in the background: ") +
                        shareErrorDescription(error));
    };
    if (debounced) {
        m_services.share->scheduleContentUpdate(
            *link,
            [notes = std::move(notes), built = m_services.shareContentBuilt] { return makeShareContent(notes, built); },
            std::move(onFailure));
        return;
    }
    if (m_services.shareContentBuilt)
        m_services.shareContentBuilt();
    auto pushing = m_services.share->pushContentUpdate(*link, shareContent(notes), std::move(onFailure));
    QCoro::connect(std::move(pushing), this, [] {});
}

} // namespace velm
