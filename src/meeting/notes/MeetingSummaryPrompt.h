#pragma once

#include "processing/ChatMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velm {

struct MeetingTemplate;
struct Mode;

/// The two texts a language model receives to write a meeting's notes, and
/// the transcript helpers they are built with. Transcript, notes, names and
/// titles enter the prompt only as data: control characters are stripped,
/// names capped, and the transcript's closing delimiter cannot be forged.
/// Pure functions; any thread.
namespace MeetingSummaryPrompt {

/// What is known of the meeting from outside its transcript.
struct MeetingContext {
    std::optional<QString> calendarTitle;
    QStringList attendees; ///< E-mail addresses or display names, in the event's order.
    std::optional<QString> userName;
    std::optional<QString> ownEmail;
    bool operator==(const MeetingContext&) const = default;

    /// "Meeting context: ..." with the title, attendees grouped by company and
    /// the recording user; none when there is nothing to say.
    std::optional<QString> promptText() const;
};

struct Prompts {
    QString system;
    QString user;
    bool operator==(const Prompts&) const = default;
};

/// The template's prompt when it is not blank, else the mode's own
/// instructions (with its tone block where the mode takes one).
QString instructions(const Mode& mode, const std::optional<MeetingTemplate>& meetingTemplate);

/// The inputs of one notes prompt.
struct Inputs {
    QString instructions;
    QString transcript;
    QString notes;
    std::optional<QString> primaryLanguage;
    std::optional<QString> secondaryLanguage;
    QStringList topics;
    bool topicSections = false;
    MeetingContext context;
};
Prompts build(const Inputs& inputs);

/// One line per speaker turn, filler words and stutters removed, a
/// speaker's consecutive lines joined.
QString compactTranscript(const QString& transcript);
/// The speakers of a "Name: words" transcript in order of appearance; empty
/// when any line is not labelled so.
QStringList participantNames(const QString& transcript);
/// "## Output language" block; none for an unknown primary language.
std::optional<QString> languageInstruction(const std::optional<QString>& primary,
                                           const std::optional<QString>& secondary);

std::optional<QString> emailDomain(const QString& address);
QString personName(const QString& attendee);
QString companyName(const QString& domain);

/// The runner's messages: system and user, or one user message holding both.
QList<ChatMessage> chatMessages(const Prompts& prompts, bool separateSystemMessage);
/// The topics pass's messages for a transcript.
QList<ChatMessage> topicsMessages(const QString& transcript, bool separateSystemMessage);

/// True when all four standard section headings are in the instructions.
bool hasStandardSections(const QString& instructions);

} // namespace MeetingSummaryPrompt

} // namespace velm
