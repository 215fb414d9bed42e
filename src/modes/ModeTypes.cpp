/*
 * Keeps the fixed texts of mode types and tones in two constant tables and answers lookups from
 * them. Going from a case to its texts uses the enum value as a table index, while going from
 * stored text to a case scans the table. Display names and summaries are held in English and
 * translated on each request, so they follow the translators installed at that moment. A new case
 * needs a row at the matching position and an entry in allCases.
 */
#include "modes/ModeTypes.h"

#include <QCoreApplication>

namespace velm {

namespace {

struct ModeTypeInfo {
    // Read only by fromRawValue; info goes by position and does not check this field.
    ModeType type;
    // The text fromRawValue compares with. Once it is changed, values stored under the old text
    // are no longer recognised.
    const char* raw;
    // English source text, which is also the key for the translation lookup, so rewording it
    // detaches existing translations.
    const char* displayName;
    const char* symbol;
    const char* summary;
};

// Rows must follow the declaration order of ModeType. QT_TRANSLATE_NOOP only marks a text for the
// translation tools and leaves it in English; the lookup happens in displayName and summary, under
// the same "ModeType" context.
constexpr ModeTypeInfo kModeTypes[] = {
    {ModeType::velm, "velmo", QT_TRANSLATE_NOOP("ModeType", "Velmo"), "sparkles",
     QT_TRANSLATE_NOOP("ModeType", "Velmo mode intelligently adapts to your current application context to provide "
                                   "the most relevant text formatting and assistance.")},
    {ModeType::voice, "voice", QT_TRANSLATE_NOOP("ModeType", "Voice to text"), "mic.fill",
     QT_TRANSLATE_NOOP("ModeType", "Turn your voice into text, no AI post processing. The result will have "
                                   "punctuation and uses your Vocabulary and Text Replacements.")},
    {ModeType::message, "message", QT_TRANSLATE_NOOP("ModeType", "Message"), "message.fill",
     QT_TRANSLATE_NOOP("ModeType", "Message mode cleans up your dictated message, fixing punctuation, splitting "
                                   "into paragraphs and sorting out grammatical errors.")},
    {ModeType::email, "email", QT_TRANSLATE_NOOP("ModeType", "Mail"), "envelope.fill",
     QT_TRANSLATE_NOOP("ModeType", "Email mode formats your dictation into a professional email structure, with "
                                   "proper salutations, paragraphing, and sign-off.")},
    {ModeType::note, "note", QT_TRANSLATE_NOOP("ModeType", "Note"), "doc.text.fill",
     QT_TRANSLATE_NOOP("ModeType", "Note mode organizes your dictated content into a clear note format with "
                                   "headers, bullet points, and structured sections.")},
    {ModeType::meeting, "meeting", QT_TRANSLATE_NOOP("ModeType", "Meeting"), "person.2.fill",
     QT_TRANSLATE_NOOP("ModeType", "Meeting mode structures your dictation into meeting minutes format with "
                                   "attendees, action items, and key discussion points.")},
    {ModeType::custom, "custom", QT_TRANSLATE_NOOP("ModeType", "Custom"), "square.dashed",
     QT_TRANSLATE_NOOP(
         "ModeType", "Custom mode allows you to define your own formatting rules and prompts for specific use cases.")},
};

// The index is not checked, so the value must be a declared case. For example, ModeType::email is
// 3 and selects the fourth row.
const ModeTypeInfo& info(ModeType type)
{
    return kModeTypes[int(type)];
}

struct ToneInfo {
    Tone tone;
    const char* raw;
    const char* displayName;
    const char* stylingWord;
};

// The same ordering rule holds here for Tone. The balanced and semi-casual tones share the styling
// word "semi-casual", so that word cannot be turned back into a single tone.
constexpr ToneInfo kTones[] = {
    {Tone::casual, "casual", QT_TRANSLATE_NOOP("Tone", "Casual"), "casual"},
    {Tone::semiCasual, "semi-casual", QT_TRANSLATE_NOOP("Tone", "Semi-casual"), "semi-casual"},
    {Tone::balanced, "balanced", QT_TRANSLATE_NOOP("Tone", "Balance"), "semi-casual"},
    {Tone::semiFormal, "semi-formal", QT_TRANSLATE_NOOP("Tone", "Semi-formal"), "semi-formal"},
    {Tone::formal, "formal", QT_TRANSLATE_NOOP("Tone", "Formal"), "formal"},
};

const ToneInfo& info(Tone tone)
{
    return kTones[int(tone)];
}

} // namespace

namespace ModeTypes {

const QList<ModeType>& allCases()
{
    // Built once on first use, so the returned reference stays valid until the program ends.
    static const QList<ModeType> kAll{ModeType::velm, ModeType::voice,   ModeType::message, ModeType::email,
                                      ModeType::note, ModeType::meeting, ModeType::custom};
    return kAll;
}

QString rawValue(ModeType type)
{
    return QString::fromLatin1(info(type).raw);
}

// The match is exact. "velm" gives no type, since the stored text of that case is "velmo"; callers
// must handle an empty result for unknown text.
std::optional<ModeType> fromRawValue(const QString& raw)
{
    for (const ModeTypeInfo& entry : kModeTypes) {
        if (raw == QLatin1String(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}

QString displayNameKey(ModeType type)
{
    return QString::fromLatin1(info(type).displayName);
}
QString displayName(ModeType type)
{
    // The context has to equal the one the table marks its texts with, or the English text comes
    // back untranslated.
    return QCoreApplication::translate("ModeType", info(type).displayName);
}
QString summary(ModeType type)
{
    return QCoreApplication::translate("ModeType", info(type).summary);
}
QString symbolName(ModeType type)
{
    return QString::fromLatin1(info(type).symbol);
}

const QSet<ModeType>& toneTypes()
{
    static const QSet<ModeType> kSet{ModeType::message, ModeType::email, ModeType::note};
    return kSet;
}

const QSet<ModeType>& localModelTypes()
{
    static const QSet<ModeType> kSet{ModeType::message, ModeType::email};
    return kSet;
}

} // namespace ModeTypes

namespace Tones {

const QList<Tone>& allCases()
{
    static const QList<Tone> kAll{Tone::casual, Tone::semiCasual, Tone::balanced, Tone::semiFormal, Tone::formal};
    return kAll;
}

QString rawValue(Tone tone)
{
    return QString::fromLatin1(info(tone).raw);
}

// Compares with the raw text, not the display name: "balanced" is found, "Balance" is not.
std::optional<Tone> fromRawValue(const QString& raw)
{
    for (const ToneInfo& entry : kTones) {
        if (raw == QLatin1String(entry.raw))
            return entry.tone;
    }
    return std::nullopt;
}

QString displayNameKey(Tone tone)
{
    return QString::fromLatin1(info(tone).displayName);
}
QString displayName(Tone tone)
{
    return QCoreApplication::translate("Tone", info(tone).displayName);
}
QString stylingWord(Tone tone)
{
    // Not translated, so the word is the same in every interface language.
    return QString::fromLatin1(info(tone).stylingWord);
}

} // namespace Tones

} // namespace velm
