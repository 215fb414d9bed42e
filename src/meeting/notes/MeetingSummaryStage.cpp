/*
 * Runs one meeting summary from request to output. It settles the languages, builds the first
 * prompt, and returns early when too little was said or the model is missing. A local model gets
 * the notes pass, preceded for one small model by a topics pass; a cloud model gets a single call.
 * Completed lines and the final answer go through the same cleaning, after which the answer is
 * split into title and body. Standard exceptions from the model calls become an output with
 * succeeded false that carries the transcript as its body.
 */
#include "meeting/notes/MeetingSummaryStage.h"

#include "meeting/notes/CloudSummaryGeneration.h"
#include "meeting/notes/MeetingSummaryCleanup.h"
#include "meeting/notes/MeetingSummaryLanguages.h"
#include "meeting/notes/SummaryGenerationGuards.h"
#include "util/CancellationError.h"
#include "util/Logger.h"

#include "util/ControlCharacters.h"

#include <QCoreApplication>
#include <QDateTime>

namespace velm {

namespace {

QString promptsText(const MeetingSummaryPrompt::Prompts& prompts)
{
    // The form in which outputs record their prompt, with both halves marked so they can be told
    // apart.
    return QStringLiteral("[system]\n") + prompts.system + QStringLiteral("\n\n[user]\n") + prompts.user;
}

MeetingSummaryOutput failure(const MeetingSummaryStage::Request& request, const QString& initialPrompt,
                             const QString& reason)
{
    // The transcript takes the place of the notes, so a failed run still hands back the meeting's
    // text. With no generated title, resolvedTitle uses the current one or builds one from the
    // date and the transcript's first words.
    MeetingSummaryOutput output;
    output.title = MeetingSummaryLanguages::resolvedTitle(request.currentTitle, QString(), request.transcript);
    output.summaryBody = request.transcript;
    output.rawResponse = request.transcript;
    output.succeeded = false;
    output.prompt = initialPrompt;
    output.failureReason = reason;
    return output;
}

QString cleanedNotes(const QString& text, const QStringList& participants)
{
    // The notes are stored and shown as a transcript is: every kind of line
    // break one line feed, no control or bidirectional override characters.
    return MeetingSummaryCleanup::polishedNotes(
        MeetingSummaryCleanup::removingThinkTags(withoutControlCharacters(text)), participants);
}

} // namespace

// The request is taken by value and lives in the coroutine's frame. The dependencies are a
// reference and must outlive the task, since they are used after suspension points.
QCoro::Task<MeetingSummaryOutput> MeetingSummaryStage::run(Request request, Dependencies& dependencies)
{
    // Taken before any work, so the processing time includes the topics pass as well as the notes.
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    const QString instructions = MeetingSummaryPrompt::instructions(request.mode, request.meetingTemplate);
    std::optional<QString> primary = request.primaryLanguage;
    std::optional<QString> secondary = request.secondaryLanguage;
    // With no primary the request's secondary is replaced too, as the two belong together. The
    // empty span list makes the mode's language decide, and the transcript's own when that names
    // none.
    if (!primary) {
        const auto languages = MeetingSummaryLanguages::summaryLanguages({}, request.mode.language, request.transcript);
        primary = languages.primary;
        secondary = languages.secondary;
    }
    // Filled by position, so it depends on the field order of Inputs. The true is topicSections,
    // which has no effect on the build below because the topics are still empty.
    MeetingSummaryPrompt::Inputs inputs{instructions, request.transcript, request.notes, primary, secondary, {},
                                        true,         request.context};
    const MeetingSummaryPrompt::Prompts initial = MeetingSummaryPrompt::build(inputs);
    // Built before the early returns, so that their outputs carry a prompt as well.
    const QString initialPrompt = promptsText(initial);

    // Comes before the model lookup: a short meeting counts as a success even when its mode's
    // model is gone, and no model is called.
    if (MeetingSummaryLanguages::isTooLittleSaid(request.transcript, request.notes)) {
        MeetingSummaryOutput output;
        output.title = MeetingSummaryLanguages::resolvedTitle(request.currentTitle, QString(), request.transcript);
        //: Context: meetings.window.main; Saved as the summary of a meeting too short to summarize.
        output.summaryBody =
            QCoreApplication::translate("MeetingSummaryStage", "Not enough was said in this meeting to summarize.");
        output.rawResponse = output.summaryBody;
        output.succeeded = true;
        output.prompt = initialPrompt;
        co_return output;
    }

    // An unset lookup is treated like a model that was not found.
    const std::optional<Model> model =
        dependencies.languageModel ? dependencies.languageModel(request.mode.languageModelID) : std::nullopt;
    if (!model) {
        logErrorMessage(QStringLiteral("Language model not found for ID: ") + request.mode.languageModelID +
                        QStringLiteral(" \u2014 meeting summary skipped"));
        //: Context: meetings.window.main; Why a meeting has no notes: its mode names a language model that is gone.
        co_return failure(request, initialPrompt,
                          QCoreApplication::translate("MeetingSummaryStage",
                                                      "The meeting mode's language model is not available. Choose "
                                                      "another language model in the mode's settings."));
    }
    const bool isLocal = model->engine != EngineType::cloud;
    const bool hasStandardSections = MeetingSummaryPrompt::hasStandardSections(instructions);
    const QStringList participants = MeetingSummaryPrompt::participantNames(request.transcript);

    // The topics pass gets a streamer of its own, so its list does not reach the caller's
    // onCompletedLines.
    if (isLocal && model->id == QLatin1String(kSmallLocalModelID)) {
        CompletedLineStreamer silent;
        try {
            auto topicsPass = runLocalPass(inputs, *model, true, silent, dependencies, request.cancel);
            const LocalAnswer topics = co_await std::move(topicsPass);
            inputs.topics = MeetingSummaryCleanup::parsedTopics(topics.text);
        } catch (...) {
            // Notes without topics; a cancellation is met by the notes pass.
        }
    }
    // Topics and this flag reach the local notes pass only; the cloud call sends the prompt built
    // earlier.
    inputs.topicSections = hasStandardSections;

    std::function<void(const QString&)> publish;
    if (request.onCompletedLines) {
        // Captures copies, so the callback does not depend on the request. Cleaning here matches
        // the final cleaning, which keeps streamed lines in line with what is stored.
        publish = [onCompletedLines = request.onCompletedLines, participants](const QString& completed) {
            onCompletedLines(cleanedNotes(completed, participants));
        };
    }
    CompletedLineStreamer streamer(publish);

    QString answer;
    // The local pass reports the prompt it really used, which can differ from the first one once
    // topics were added.
    QString usedPrompt = initialPrompt;
    try {
        if (isLocal) {
            auto notesPass = runLocalPass(inputs, *model, false, streamer, dependencies, request.cancel);
            const LocalAnswer local = co_await std::move(notesPass);
            answer = local.text;
            usedPrompt = local.promptText;
        } else {
            auto cloudCall = runCloudSummary(dependencies.cloudState, initial.user, initial.system, *model, streamer,
                                             request.cancel, dependencies.cloudTimeout);
            answer = co_await std::move(cloudCall);
        }
    } catch (const std::exception& error) {
        // After a stop request any standard exception counts as the cancellation, whatever its
        // type. The empty reason sets it apart from the other failures, which each carry a text
        // for the user.
        if (request.cancel.stop_requested() || dynamic_cast<const CancellationError*>(&error)) {
            logMessage(QStringLiteral("[MeetingSummary] cancelled"));
            co_return failure(request, initialPrompt, QString());
        }
        const QString description = QString::fromUtf8(error.what());
        logError(QStringLiteral("Meeting summary language model failed: ") + description, error);
        //: Context: meetings.window.main; Why a meeting has no notes. The placeholder is the language model's error.
        co_return failure(request, initialPrompt,
                          QCoreApplication::translate("MeetingSummaryStage",
                                                      "The notes could not be written: %1. The transcript was kept.")
                              .arg(description));
    }

    const QString raw = cleanedNotes(answer, participants);
    const qint64 processingTime = QDateTime::currentMSecsSinceEpoch() - startedAt;
    const auto [generatedTitle, body] =
        MeetingSummaryCleanup::splitTitle(MeetingSummaryCleanup::removingThinkTags(raw));
    // An answer that was all reasoning or blanks is no notes: nothing is
    // stored over the transcript, and the user learns why.
    if (body.trimmed().isEmpty() && generatedTitle.trimmed().isEmpty()) {
        logErrorMessage(QStringLiteral("Meeting summary language model returned no text"));
        //: Context: meetings.window.main; Why a meeting has no notes: the language model answered nothing.
        co_return failure(request, initialPrompt,
                          QCoreApplication::translate("MeetingSummaryStage",
                                                      "The language model returned no text. The transcript was kept."));
    }

    MeetingSummaryOutput output;
    // The request's own title wins over the model's, and with neither, the title takes its words
    // from the notes rather than the transcript.
    output.title = MeetingSummaryLanguages::resolvedTitle(request.currentTitle, generatedTitle, body);
    output.summaryBody = body;
    output.succeeded = true;
    output.rawResponse = raw;
    output.prompt = usedPrompt;
    output.processingTime = processingTime;
    output.languageModel = model;
    // Kept apart from the title, so the model's suggestion is still known when the current title
    // was used.
    output.generatedTitle = generatedTitle;
    co_return output;
}

} // namespace velm
