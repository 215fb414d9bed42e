/*
 * Builds the texts sent to a language model for a meeting's notes and for its topic list. In
 * build, the transcript goes through dataText, then compactTranscript, and participantNames reads
 * the compacted result; the system text then joins instructions, names, output rules and language,
 * while the user text joins context, notes, transcript, topics and the closing request.
 * chatMessages turns the pair into one message or two. Names and titles from outside pass through
 * singleLine, longer texts through dataText. The only shared state is the constant tables and
 * compiled patterns, built once and then only read.
 */
#include "meeting/notes/MeetingSummaryPrompt.h"

#include "cloud/CalendarEvent.h"
#include "meeting/notes/MeetingTemplate.h"
#include "modes/Language.h"
#include "modes/Mode.h"
#include "processing/Prompt.h"

#include <QRegularExpression>
#include <QSet>

namespace velm::MeetingSummaryPrompt {

namespace {

// Bounds the part before the first colon in both transcript readers. compactTranscript treats a
// longer one as speech, while participantNames then gives up on the whole transcript.
constexpr qsizetype kMaximumLabelLength = 40;
constexpr qsizetype kMaximumNameLength = 100;
constexpr qsizetype kMaximumTitleLength = 200;

// Placed after the instructions and worded to yield to them. The last sentence of build's user
// text asks for the same "# " line, so change the two together.
const QString kOutputRules = QStringLiteral(
    "Respond with only the result as markdown, no preamble, no closing remarks, no code fence. The first line must "
    "be a \"# \" title. When the instructions don't say what it holds, make it 3 to 8 words: the other company, team "
    "or person the meeting was with, a colon, then what it was for, never a first topic or a generic phrase like "
    "\"Summary\" or \"Meeting notes\". Unless the instructions say otherwise, write tasks as \"- [ ]\" checkboxes "
    "that start with \"@\" and a participant name spelled exactly as given when the owner is clear.");

const QSet<QString>& personalMailDomains()
{
    // Addresses here say nothing of an employer, so promptText lists their owners without a
    // company. Entries must be lower case, as the domain is lowered before the lookup.
    static const QSet<QString> domains{
        QStringLiteral("gmail.com"),      QStringLiteral("googlemail.com"), QStringLiteral("icloud.com"),
        QStringLiteral("me.com"),         QStringLiteral("outlook.com"),    QStringLiteral("hotmail.com"),
        QStringLiteral("live.com"),       QStringLiteral("yahoo.com"),      QStringLiteral("proton.me"),
        QStringLiteral("protonmail.com"), QStringLiteral("aol.com")};
    return domains;
}

struct Patterns {
    // Takes a following comma or full stop and the white space along, so "Um, we start" becomes
    // "we start". The word boundaries leave "umbrella" whole.
    QRegularExpression filler{QStringLiteral(R"((?i)\b(?:mm-?hmm|uh-?huh|u+m+|u+h+|uhm|erm|h+m+|m+hm+|mm+)\b[,.]?\s*)"),
                              QRegularExpression::UseUnicodePropertiesOption};
    // Any run of one word shrinks to its first occurrence, ignoring case: "The the the plan"
    // becomes "The plan".
    QRegularExpression repeatedWord{QStringLiteral(R"((?i)\b(\w+)(?:\s+\1\b)+)"),
                                    QRegularExpression::UseUnicodePropertiesOption};
    // White space other than line breaks; needsSpaceCollapse has to test for the same set, or runs
    // would be left in place.
    QRegularExpression spaceRun{QStringLiteral(R"([^\S\r\n]+)"), QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression transcriptTag{QStringLiteral(R"(<(/?)(transcript)>)"),
                                     QRegularExpression::CaseInsensitiveOption};
};

const Patterns& patterns()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the patterns are compiled a single time and shared read-only.
    static const Patterns compiled = [] {
        Patterns built;
        built.filler.optimize();
        built.repeatedWord.optimize();
        built.spaceRun.optimize();
        built.transcriptTag.optimize();
        return built;
    }();
    return compiled;
}

/// Only text with two spaces in a row or another kind of white space needs
/// its white space collapsed.
bool needsSpaceCollapse(const QString& text)
{
    // Spares ordinary lines the regular expression; a single space between words does not trigger
    // it.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character == u' ') {
            if (index + 1 < text.size() && text.at(index + 1) == u' ')
                return true;
        } else if (character.isSpace() && character != u'\n' && character != u'\r') {
            return true;
        }
    }
    return false;
}

bool isControl(QChar character)
{
    // Covers category Cc only. Tabs and line breaks belong to it, which is why dataText exempts
    // the ones it keeps; format characters such as the zero-width joiner do not.
    return character.category() == QChar::Other_Control;
}

/// One line of outside text (a name, a title): control characters become
/// spaces, runs of spaces one, and the text is capped.
QString singleLine(const QString& text, qsizetype cap)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // A space rather than nothing, so that a name broken over two lines does not run together as
    // one word.
    for (const QChar character : text)
        cleaned.append(isControl(character) ? QChar(u' ') : character);
    cleaned = cleaned.simplified();
    if (cleaned.size() > cap) {
        // The cap counts UTF-16 units, so the cut can split a surrogate pair; the orphaned half is
        // dropped, then any space left at the end. The cap must be at least 1, because back()
        // needs a character.
        cleaned.truncate(cap);
        if (cleaned.back().isHighSurrogate())
            cleaned.chop(1);
        cleaned = cleaned.trimmed();
    }
    return cleaned;
}

/// Multi-line data (transcript, notes): control characters other than line
/// breaks and tabs go, and the transcript's delimiters cannot be written
/// from inside it.
QString dataText(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar character : text) {
        // Carriage returns go too, which turns "\r\n" into the "\n" that the line splitting
        // expects.
        if (!isControl(character) || character == u'\n' || character == u'\t')
            cleaned.append(character);
    }
    // Runs after the control characters are gone, since removing one could complete a tag.
    // "</transcript>" becomes "</ transcript>", still readable but no longer the delimiter.
    return cleaned.replace(patterns().transcriptTag, QStringLiteral("<\\1 \\2>"));
}

QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString capitalized(const QString& word)
{
    return word.left(1).toUpper() + word.mid(1).toLower();
}

std::optional<QString> knownLanguageName(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    const Language language = Language::find(*code);
    // A different id means the code was not found as given, and no name is better than another
    // language's name in the prompt.
    if (language.id != *code)
        return std::nullopt;
    return language.name;
}

} // namespace

QString instructions(const Mode& mode, const std::optional<MeetingTemplate>& meetingTemplate)
{
    if (meetingTemplate) {
        const QString prompt = meetingTemplate->prompt.trimmed();
        if (!prompt.isEmpty())
            return prompt;
    }
    return mode.effectivePrompt(Prompt::promptTexts());
}

QString compactTranscript(const QString& transcript)
{
    struct Entry {
        std::optional<QString> label;
        QString text;
    };
    QList<Entry> entries;
    for (const QString& line : transcript.split(u'\n', Qt::SkipEmptyParts)) {
        std::optional<QString> label;
        QString text = line;
        const qsizetype colon = line.indexOf(u':');
        // A label needs at least one character before the colon and something after it. "Anna:"
        // alone therefore stays plain text, as does a line whose first colon comes after position
        // 40.
        if (colon > 0 && colon + 1 < line.size() && colon <= kMaximumLabelLength) {
            label = line.left(colon);
            text = line.mid(colon + 1);
        }
        // Fillers go before repeats, so that "the um the plan" first becomes "the the plan" and
        // then "the plan". In the other order the repeat would survive.
        text.remove(patterns().filler);
        text.replace(patterns().repeatedWord, QStringLiteral("\\1"));
        text = text.trimmed();
        if (needsSpaceCollapse(text))
            text.replace(patterns().spaceRun, QStringLiteral(" "));
        // A line of fillers alone vanishes, and the turns around it can then join: "A: hi", "B:
        // mm-hmm", "A: there" gives "A: hi there".
        if (text.isEmpty())
            continue;
        // Lines without a label are never joined, as two of them need not come from the same
        // speaker.
        if (label && !entries.isEmpty() && entries.back().label == label)
            entries.back().text += u' ' + text;
        else
            entries.append({label, text});
    }
    QStringList lines;
    for (const Entry& entry : entries)
        lines << (entry.label ? *entry.label + QStringLiteral(": ") + entry.text : entry.text);
    return lines.join(u'\n');
}

QStringList participantNames(const QString& transcript)
{
    QStringList names;
    for (const QString& line : transcript.split(u'\n', Qt::SkipEmptyParts)) {
        // Blank lines are passed over, but one line without a usable label empties the whole
        // result: its text before a colon might be speech, so no name is trusted.
        if (trimmedOfSpacesAndTabs(line).isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return {};
        const QString name = trimmedOfSpacesAndTabs(line.left(colon));
        // Measured before singleLine cuts it; afterwards an overlong label would always fit.
        if (name.isEmpty() || name.size() > kMaximumLabelLength)
            return {};
        const QString cleaned = singleLine(name, kMaximumLabelLength);
        // These skip the name without giving up on the transcript.
        if (cleaned.isEmpty() || cleaned == QLatin1String("Unknown speaker") || names.contains(cleaned))
            continue;
        names << cleaned;
    }
    return names;
}

std::optional<QString> languageInstruction(const std::optional<QString>& primary,
                                           const std::optional<QString>& secondary)
{
    // An unknown primary drops the whole block, an unknown secondary just its own sentence.
    const auto primaryName = knownLanguageName(primary);
    if (!primaryName)
        return std::nullopt;
    QString block = QStringLiteral("## Output language\nThe meeting was mostly in ") + *primaryName +
                    QStringLiteral(". Unless the Summary instructions name a language, write your whole response in ") +
                    *primaryName + QStringLiteral(", even though these instructions are in English.");
    if (const auto secondaryName = knownLanguageName(secondary))
        block += QStringLiteral(" Parts were in ") + *secondaryName +
                 QStringLiteral(". Cover them too, but keep the summary in ") + *primaryName + u'.';
    return block;
}

std::optional<QString> emailDomain(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    const QString domain = address.mid(at + 1).toLower();
    if (!domain.contains(u'.'))
        return std::nullopt;
    return domain;
}

QString personName(const QString& attendee)
{
    const qsizetype at = attendee.indexOf(u'@');
    if (at < 0)
        return singleLine(normalizedPersonName(attendee), kMaximumNameLength);
    QStringList pieces;
    for (const QString& piece :
         attendee.left(at).split(QRegularExpression(QStringLiteral("[._-]")), Qt::SkipEmptyParts))
        pieces << capitalized(piece);
    return singleLine(pieces.join(u' '), kMaximumNameLength);
}

QString companyName(const QString& domain)
{
    // Only the first label counts: "acme.co.uk" gives "Acme". One with a digit or hyphen keeps its
    // spelling, so "3m.com" gives "3m".
    const QString label = domain.section(u'.', 0, 0);
    const bool allLetters =
        !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isLetter(); });
    return singleLine(allLetters ? capitalized(label) : label, kMaximumNameLength);
}

std::optional<QString> MeetingContext::promptText() const
{
    QStringList sentences;
    if (calendarTitle) {
        const QString title = singleLine(*calendarTitle, kMaximumTitleLength);
        if (!title.isEmpty())
            sentences << QStringLiteral("The calendar event is titled \"") + title + QStringLiteral("\".");
    }

    const std::optional<QString> ownDomain = ownEmail ? emailDomain(*ownEmail) : std::nullopt;
    // Keeps domains in order of first appearance, which the hash beside it cannot do.
    QStringList groupDomains;
    QHash<QString, QStringList> groups;
    QStringList plain;
    for (const QString& attendee : attendees) {
        const qsizetype at = attendee.lastIndexOf(u'@');
        const QString domain = at >= 0 ? singleLine(attendee.mid(at + 1).toLower(), kMaximumNameLength) : QString();
        const QString name = personName(attendee);
        // Display names, domains without a dot and personal mail go into one ungrouped item at the
        // end. Two people at acme.com become "Anna Berg, Ben Roth from acme.com (Acme)".
        if (at < 0 || !domain.contains(u'.') || personalMailDomains().contains(domain)) {
            plain << name;
            continue;
        }
        if (!groups.contains(domain))
            groupDomains << domain;
        groups[domain] << name;
    }
    QStringList items;
    for (const QString& domain : groupDomains) {
        // Without an own address ownDomain is empty and equals no domain, so each group gets a
        // company name.
        const QString company = domain == ownDomain ? QStringLiteral("the user's own company") : companyName(domain);
        items << groups.value(domain).join(QStringLiteral(", ")) + QStringLiteral(" from ") + domain +
                     QStringLiteral(" (") + company + u')';
    }
    if (!plain.isEmpty())
        items << plain.join(QStringLiteral(", "));
    if (!items.isEmpty())
        sentences << QStringLiteral("Attendees: ") + items.join(QStringLiteral("; ")) + u'.';

    // A given user name wins. Otherwise the user's own address must be among the attendees,
    // ignoring case; if it is not, the sentence is left out.
    std::optional<QString> recorder;
    if (userName)
        recorder = singleLine(*userName, kMaximumNameLength);
    else if (ownEmail) {
        for (const QString& attendee : attendees) {
            if (attendee.compare(*ownEmail, Qt::CaseInsensitive) == 0) {
                recorder = personName(attendee);
                break;
            }
        }
    }
    if (recorder)
        sentences << QStringLiteral("The user, who recorded the meeting, is ") + *recorder + u'.';

    if (sentences.isEmpty())
        return std::nullopt;
    return QStringLiteral("Meeting context: ") + sentences.join(u' ');
}

Prompts build(const Inputs& inputs)
{
    const QString transcript = compactTranscript(dataText(inputs.transcript));
    // Read from the compacted text, so somebody who said nothing but fillers is not listed as a
    // participant.
    const QStringList participants = participantNames(transcript);

    QString system = QStringLiteral("You are a note taker writing up a meeting from its transcript.\n\n");
    system += inputs.instructions;
    if (!participants.isEmpty())
        system += QStringLiteral("\n\nThe participants are ") + participants.join(QStringLiteral(", ")) +
                  QStringLiteral(". Spell them exactly like that after an @.");
    system += QStringLiteral("\n\n") + kOutputRules;
    if (const auto language = languageInstruction(inputs.primaryLanguage, inputs.secondaryLanguage))
        system += QStringLiteral("\n\n") + *language;

    QString user;
    if (const auto context = inputs.context.promptText())
        user += *context + QStringLiteral("\n\n");
    const QString notes = dataText(inputs.notes).trimmed();
    if (!notes.isEmpty())
        user += QStringLiteral("The user's own notes, for context only, don't repeat them:\n") + notes +
                QStringLiteral("\n\n");
    user += QStringLiteral("<transcript>\n") + transcript + QStringLiteral("\n</transcript>\n\n");
    QStringList topics;
    for (const QString& topic : inputs.topics)
        topics << QStringLiteral("- ") + singleLine(topic, kMaximumTitleLength);
    if (!topics.isEmpty())
        user += QStringLiteral("The meeting covered these topics, in this order:\n") + topics.join(u'\n') +
                QStringLiteral("\n\n");
    user += QStringLiteral("The transcript is complete. Write it now, starting with the \"# \" title line.");
    // topicSections matters only when there are topics; with an empty list neither sentence is
    // added.
    if (!topics.isEmpty())
        user +=
            inputs.topicSections
                ? QStringLiteral(" Give each of those topics its own \"## \" section with a few bullets, and always "
                                 "finish with the Decisions, Open questions and Action items sections.")
                : QStringLiteral(" Draw on all of those topics, in the sections the instructions ask for.");
    // Repeats the language at the very end of the user text, in addition to the block in the
    // system text.
    if (const auto language = knownLanguageName(inputs.primaryLanguage))
        user += QStringLiteral(" Write it in ") + *language + u'.';
    return {system, user};
}

QList<ChatMessage> chatMessages(const Prompts& prompts, bool separateSystemMessage)
{
    if (separateSystemMessage)
        return {{QStringLiteral("system"), prompts.system}, {QStringLiteral("user"), prompts.user}};
    // The system text comes first, so the instructions still precede the transcript.
    return {{QStringLiteral("user"), prompts.system + QStringLiteral("\n\n") + prompts.user}};
}

QList<ChatMessage> topicsMessages(const QString& transcript, bool separateSystemMessage)
{
    // Cleaned the same way as in build, so the topics are drawn from the same wording the notes
    // prompt contains.
    const QString user =
        QStringLiteral("<transcript>\n") + compactTranscript(dataText(transcript)) +
        QStringLiteral("\n</transcript>\n\nGroup what this meeting covered into 3 to 7 topics, in the order they "
                       "came up, one per line as \"- topic\", 3 to 8 words each. Include introductions or "
                       "background when they took real time. Leave out decisions and action items, those get "
                       "their own sections. Output only the list.");
    return chatMessages({QStringLiteral("You list the topics of a meeting from its transcript."), user},
                        separateSystemMessage);
}

bool hasStandardSections(const QString& instructions)
{
    // "## <topic>" is looked for literally, as a placeholder in the instructions. Matching is
    // case-sensitive, and one missing heading is enough for false.
    for (const char* heading : {"## <topic>", "## Decisions", "## Open questions", "## Action items"}) {
        if (!instructions.contains(QLatin1String(heading)))
            return false;
    }
    return true;
}

} // namespace velm::MeetingSummaryPrompt
