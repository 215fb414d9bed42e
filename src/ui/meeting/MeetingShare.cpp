#include "ui/meeting/MeetingShare.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "meeting/share/MeetingNoteExport.h"
#include "meeting/share/MeetingShareService.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/MeetingViewModel.h"
#include "util/Logger.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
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

MeetingShare::MeetingShare(MeetingViewModel& model, Port& port) : m_model(model), m_port(port) {}

std::optional<QString> MeetingShare::shareTemplateName(const QString& key, const Recording& recording) const
{
    if (m_port.services().templateName) {
        if (auto name = m_port.services().templateName(key))
            return name;
    }
    if (recording.metadata) {
        if (auto stored = recording.metadata->templateSummary(key))
            return stored->templateName;
    }
    return std::nullopt;
}

void MeetingShare::scheduleShareUpdate(const Recording& recording, const std::optional<QString>& templateKey,
                                       const std::optional<MeetingSummaryOutput>& output, bool debounced)
{
    if (!m_port.services().share || !recording.metadata)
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
    notes.name = m_model.session().name;
    notes.summaryBody = m_model.session().summaryBody;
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
    notes.mentions = m_model.speakerMentionColors();

    HistoryManager* history = m_port.services().history;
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
        m_port.services().share->scheduleContentUpdate(
            *link,
            [notes = std::move(notes), built = m_port.services().shareContentBuilt] {
                return makeShareContent(notes, built);
            },
            std::move(onFailure));
        return;
    }
    if (m_port.services().shareContentBuilt)
        m_port.services().shareContentBuilt();
    auto pushing = m_port.services().share->pushContentUpdate(*link, shareContent(notes), std::move(onFailure));
    QCoro::connect(std::move(pushing), &m_model, [] {});
}

} // namespace velm
