/*
 * Turns a compiled-in table of announcements into a translated list, newest first, and formats a
 * date for a given language. all() calls build() on first use and hands out the same list from
 * then on; build() resolves each row's day, texts, provider and tab, then sorts. Because texts and
 * dates are fixed at that first call, translators have to be installed before it, and a later
 * language change does not reach the list. formattedDate() shares no state with the list.
 */
#include "shell/WhatsNewItem.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace velm {

namespace {

// One table row in plain constants, so the table needs no Qt objects before main(). What depends
// on the running application, such as translations and the local time zone, is left to build().
struct Declared {
    const char* id;
    int year, month, day;
    // Source text, like the description, marked for extraction under the context "WhatsNew";
    // build() must look it up under that same context or it stays in English.
    const char* title;
    const char* description;
    // A function instead of a value: build() calls it, so a provider is made along with the list,
    // not with the table.
    IntelligenceProvider (*provider)();
    const char* tab;
};

IntelligenceProvider velmo()
{
    return IntelligenceProvider::velmorandine();
}

// Newest first as declared; the sort below keeps it so.
const Declared kDeclared[] = {
    {"meetings", 2026, 10, 15, QT_TRANSLATE_NOOP("WhatsNew", "Meetings"),
     QT_TRANSLATE_NOOP("WhatsNew", "Record, transcribe, and summarize your meetings."), velmo, "meetings"},
    {"muffle", 2026, 10, 2, QT_TRANSLATE_NOOP("WhatsNew", "Zuruve"),
     QT_TRANSLATE_NOOP("WhatsNew", "Soften other apps' audio while you record."), velmo, "audio"},
    {"k4-mini", 2026, 8, 19, QT_TRANSLATE_NOOP("WhatsNew", "K4-mini"),
     QT_TRANSLATE_NOOP("WhatsNew", "On-device language model that cleans up your text offline."), velmo,
     "modelLibrary"},
    {"tone-control", 2026, 8, 17, QT_TRANSLATE_NOOP("WhatsNew", "Tone control"),
     QT_TRANSLATE_NOOP("WhatsNew", "Set how Message, Mail, and Notes sound."), velmo, "modes"},
    {"cohere-transcribe", 2026, 7, 29, QT_TRANSLATE_NOOP("WhatsNew", "Cohere Transcribe"),
     QT_TRANSLATE_NOOP("WhatsNew", "A new local voice model with automatic language detection."),
     IntelligenceProvider::cohere, "modelLibrary"},
    {"parakeet-v3", 2026, 6, 4, QT_TRANSLATE_NOOP("WhatsNew", "Parakeet is available"),
     QT_TRANSLATE_NOOP("WhatsNew", "Download it from the Model Library."), IntelligenceProvider::nvidia,
     "modelLibrary"},
    {"z4-odiva-language", 2026, 4, 8, QT_TRANSLATE_NOOP("WhatsNew", "K4 Voice & Language"),
     QT_TRANSLATE_NOOP("WhatsNew", "Our fastest cloud models, built by Velmorandine."), velmo, "modes"},
    {"mode-shortcuts", 2026, 4, 8, QT_TRANSLATE_NOOP("WhatsNew", "Mode Shortcuts"),
     QT_TRANSLATE_NOOP("WhatsNew", "Start recording directly in any mode."), velmo, "modes"},
    {"scribe-v2", 2026, 3, 9, QT_TRANSLATE_NOOP("WhatsNew", "Scribe v2"),
     QT_TRANSLATE_NOOP("WhatsNew", "The most accurate real-time model, across 90+ languages."),
     IntelligenceProvider::elevenlabs, "modes"},
    {"realtime-ui", 2026, 2, 20, QT_TRANSLATE_NOOP("WhatsNew", "New Realtime UI"),
     QT_TRANSLATE_NOOP("WhatsNew", "Refreshed realtime text streaming for the classic window."), velmo, nullptr},
    {"parakeet-realtime", 2026, 1, 22, QT_TRANSLATE_NOOP("WhatsNew", "Parakeet Realtime"),
     QT_TRANSLATE_NOOP("WhatsNew", "Fast, streaming transcription with local models."), IntelligenceProvider::nvidia,
     "modes"},
    {"gemini-3-flash-grok-4-1", 2026, 1, 22, QT_TRANSLATE_NOOP("WhatsNew", "Gemini 3.0 Flash & Grok 4.1 Fast"),
     QT_TRANSLATE_NOOP("WhatsNew", "Now available in the model library and mode creation."),
     IntelligenceProvider::gemini, "modes"},
    {"model-library", 2025, 12, 29, QT_TRANSLATE_NOOP("WhatsNew", "Model Library"),
     QT_TRANSLATE_NOOP("WhatsNew", "Browse and download voice and language models."), velmo, "modelLibrary"},
    {"new-history", 2025, 12, 19, QT_TRANSLATE_NOOP("WhatsNew", "New History"),
     QT_TRANSLATE_NOOP("WhatsNew", "Redesigned history with full text search and bulk delete."), velmo, "history"},
    {"smart-capitalization", 2025, 12, 11, QT_TRANSLATE_NOOP("WhatsNew", "Smart capitalization"),
     QT_TRANSLATE_NOOP("WhatsNew", "Transcripts capitalize the first word based on context."), velmo, nullptr},
    {"recording-stats", 2025, 11, 25, QT_TRANSLATE_NOOP("WhatsNew", "Recording Stats"),
     QT_TRANSLATE_NOOP("WhatsNew", "Track how much time you save and test your typing speed."), velmo, nullptr},
    {"mouse-button-shortcuts", 2025, 10, 14, QT_TRANSLATE_NOOP("WhatsNew", "Mouse button shortcuts"),
     QT_TRANSLATE_NOOP("WhatsNew", "Start recordings with mouse buttons, toggle or push to talk."), velmo,
     "configuration"},
    {"speaker-separation", 2025, 10, 10, QT_TRANSLATE_NOOP("WhatsNew", "Improved Speaker Separation"),
     QT_TRANSLATE_NOOP("WhatsNew", "Much more accurate and reliable speaker separation."), velmo, nullptr},
    {"silence-removal", 2025, 9, 29, QT_TRANSLATE_NOOP("WhatsNew", "Silence removal"),
     QT_TRANSLATE_NOOP("WhatsNew", "Faster processing and more accurate results."), velmo, "audio"},
    {"parakeet-multilanguage", 2025, 8, 23, QT_TRANSLATE_NOOP("WhatsNew", "Parakeet Multi-Language"),
     QT_TRANSLATE_NOOP("WhatsNew", "25 languages with the same incredible speed."), IntelligenceProvider::nvidia,
     nullptr},
    {"pause-music", 2025, 8, 20, QT_TRANSLATE_NOOP("WhatsNew", "Pause music while recording"),
     QT_TRANSLATE_NOOP("WhatsNew", "Music pauses while you record and resumes after."), velmo, nullptr},
    {"gpt-5-series", 2025, 8, 7, QT_TRANSLATE_NOOP("WhatsNew", "GPT-5 series models"),
     QT_TRANSLATE_NOOP("WhatsNew", "OpenAI's latest series, enable them in Mode settings."),
     IntelligenceProvider::openai, nullptr},
    {"parakeet-english", 2025, 7, 3, QT_TRANSLATE_NOOP("WhatsNew", "Parakeet (English)"),
     QT_TRANSLATE_NOOP("WhatsNew", "Download it from the Audio Models list in Mode creation."),
     IntelligenceProvider::nvidia, nullptr},
    {"custom-openai-models", 2025, 6, 5, QT_TRANSLATE_NOOP("WhatsNew", "OpenAI-compatible custom models"),
     QT_TRANSLATE_NOOP("WhatsNew", "Add any OpenAI compatible API to your list of models."),
     IntelligenceProvider::openai, nullptr},
    {"mini-recording-window", 2025, 5, 27, QT_TRANSLATE_NOOP("WhatsNew", "Mini-recording window"),
     QT_TRANSLATE_NOOP("WhatsNew", "A persistent mini recorder that snaps anywhere on screen."), velmo, nullptr},
};

QList<WhatsNewItem> build()
{
    QList<WhatsNewItem> items;
    for (const Declared& declared : kDeclared) {
        // A day such as 30 February yields an invalid QDate, not one rolled over into March; the
        // fallback then dates the item a thousand years before 1970.
        const QDate day(declared.year, declared.month, declared.day);
        // The start of that day on the user's own clock; an impossible date sorts last.
        const QDateTime date = day.isValid() ? day.startOfDay() : QDateTime::fromMSecsSinceEpoch(0).addYears(-1000);
        // Stays empty for a null pointer, which keeps "no tab" distinct from a tab with an empty
        // name.
        std::optional<QString> tab;
        if (declared.tab)
            tab = QString::fromLatin1(declared.tab);
        items.append(WhatsNewItem{
            QString::fromLatin1(declared.id), date, QCoreApplication::translate("WhatsNew", declared.title),
            QCoreApplication::translate("WhatsNew", declared.description), declared.provider(), tab, std::nullopt});
    }
    // The sort must be stable, as rows of the same day compare equal: "parakeet-realtime" and
    // "gemini-3-flash-grok-4-1" both have 22 January 2026 and stay in table order. The comparison
    // must also remain a strict >, since >= is not a valid ordering for the algorithm.
    std::stable_sort(items.begin(), items.end(),
                     [](const WhatsNewItem& a, const WhatsNewItem& b) { return a.date > b.date; });
    return items;
}

} // namespace

const QList<WhatsNewItem>& WhatsNewItem::all()
{
    // Initialised once, even if threads race for the first call, and kept until the program ends,
    // so callers may hold on to the returned reference.
    static const QList<WhatsNewItem> items = build();
    return items;
}

// Only the calendar day is used, not the time. The exact code "en" gets a fixed American form,
// such as "October 15, 2026"; a code like "en_GB" takes the locale path, and an empty code means
// the application's default locale.
QString WhatsNewItem::formattedDate(const QDateTime& date, const QString& languageCode)
{
    if (languageCode == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(date.date(), QStringLiteral("MMMM d, yyyy"));
    const QLocale locale = languageCode.isEmpty() ? QLocale() : QLocale(languageCode);
    // The locale's long date, its order of day, month and year, without the weekday.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Four d's stand for the full weekday name in a Qt format, while a single d is the day of the
    // month and must stay. The first branch takes a leading weekday with the separators after it,
    // the second a trailing one with those before it: "dddd, d. MMMM yyyy" and "d. MMMM yyyy,
    // dddd" both become "d. MMMM yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
    format.remove(weekday);
    // The same locale supplies the month names, so with that pattern a German locale gives "15.
    // Oktober 2026".
    return locale.toString(date.date(), format.trimmed());
}

} // namespace velm
