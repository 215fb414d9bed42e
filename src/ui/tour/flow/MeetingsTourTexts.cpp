/*
 * Supplies the sample meeting's words: its title, speakers, transcript lines, notes, action items
 * and summaries. A translator is loaded for one language and asked directly, without being
 * installed in the application, so the sample can have a language of its own. tourLanguage() picks
 * that language from the user's list, and translate() falls back to the English in the code
 * wherever a translation is lacking. The three summaries then fill in the host's and the guest's
 * names.
 */
#include "ui/tour/flow/MeetingsTourTexts.h"

#include <QFile>
#include <QTranslator>

#include <algorithm>

namespace velm {
namespace {

// Must equal the context written in the QT_TRANSLATE_NOOP marks, which need a literal. Look-ups go
// by this context and the exact English text, so rewording a line loses its translation until the
// translation files follow.
constexpr auto kContext = "MeetingsTour";

// The conversation plans a team lunch; each line's length sets the pace of
// its reveal, so translations keep them close.
constexpr const char* kLines[MeetingsTourTexts::kLineCount] = {
    QT_TRANSLATE_NOOP("MeetingsTour", "Okay, let\u2019s plan Friday\u2019s team lunch. We haven\u2019t all been out "
                                      "together in a while, so it\u2019s overdue."),
    QT_TRANSLATE_NOOP("MeetingsTour", "How about pizza? Everyone seems to like it, and it\u2019s quick."),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "Pizza works for me. Do you have a place in mind, or should we look around first?"),
    QT_TRANSLATE_NOOP("MeetingsTour", "There\u2019s a pizza place two streets over, Rosa\u2019s. They have a quiet "
                                      "table in the back that fits six people at once."),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "I like Rosa\u2019s. Is six enough, though? Who do we actually have coming along?"),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "Me, you, Sam, Priya, Jonas and Lena. Marco is away on Friday, so that makes exactly six."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Perfect. What time works best? Mornings are busy for most of us."),
    QT_TRANSLATE_NOOP("MeetingsTour", "How about twelve thirty? Priya has a call that ends at noon, and that gives "
                                      "her time to wrap things up."),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "Twelve thirty it is. It\u2019s ten minutes on foot, so we should leave at twenty past."),
    QT_TRANSLATE_NOOP("MeetingsTour", "I\u2019ll book the table for twelve thirty online this afternoon, before they "
                                      "fill up for the weekend."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Good. We should check dietary needs too. I know Sam is vegetarian, so we need "
                                      "a few options."),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "And Lena avoids gluten. Do you know if they have gluten-free crusts at Rosa\u2019s?"),
    QT_TRANSLATE_NOOP("MeetingsTour", "They do, and they have salads as well. I\u2019ll message everyone and check "
                                      "dietary needs by Thursday."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Should we pre-order to save time, or just order at the table when we get "
                                      "there on the day itself?"),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "Let\u2019s order at the table together. It\u2019s more fun, and nobody has to decide now."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Sounds good. What about the budget? Is this on us or on the team, then?"),
    QT_TRANSLATE_NOOP("MeetingsTour", "It\u2019s paid from the team budget. Let\u2019s keep it around twenty dollars "
                                      "a person, drinks included."),
    QT_TRANSLATE_NOOP("MeetingsTour",
                      "Great. Once it\u2019s booked, I\u2019ll send everyone an invite with the address and the time."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Please note that we all walk over together. Let\u2019s meet in the lobby at "
                                      "twelve twenty, right on time."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Will do. Lobby at twelve twenty, table at twelve thirty."),
    QT_TRANSLATE_NOOP("MeetingsTour", "And let\u2019s keep lunch to an hour at most, so nobody misses a call."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Sounds good. Anything else, or are we set?"),
    QT_TRANSLATE_NOOP("MeetingsTour", "I think we\u2019re set. Thanks, see you all on Friday!"),
};

// These facts also stand in the transcript, the notes and the summaries: six people, 12:30,
// Thursday. A change to one belongs in all of them. A list shorter than its count would still
// compile and leave null pointers at the end.
constexpr const char* kActionItems[MeetingsTourTexts::kActionItemCount] = {
    QT_TRANSLATE_NOOP("MeetingsTour", "Book a table for six on Friday at 12:30."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Send the lunch invite once the table is booked."),
    QT_TRANSLATE_NOOP("MeetingsTour", "Check dietary needs by Thursday."),
};

// "pt_BR" gives ":/velm/tour/i18n/tour_pt_BR.qm", a path inside the application's Qt resources.
QString resourcePath(const QString& language)
{
    return QStringLiteral(":/velm/tour/i18n/tour_%1.qm").arg(language);
}

// Null means the English in the code. It is returned for an empty language, for a tag that begins
// with "en", such as "en_GB", and when no file loads, so a failed load shows English instead of
// empty text.
std::shared_ptr<const QTranslator> loadTranslator(const QString& language)
{
    if (language.isEmpty() || language.startsWith(QLatin1String("en")))
        return nullptr;
    auto translator = std::make_shared<QTranslator>();
    if (!translator->load(resourcePath(language)))
        return nullptr;
    return translator;
}

} // namespace

MeetingsTourTexts::MeetingsTourTexts(const QString& language) : m_translator(loadTranslator(language)) {}

// Takes a translator that is already loaded; null gives the English texts. Ownership is shared, so
// copies of this object can use the same one.
MeetingsTourTexts::MeetingsTourTexts(std::shared_ptr<const QTranslator> translator)
    : m_translator(std::move(translator))
{
}

// English counts as shipped without a file, because its texts are in the code.
bool MeetingsTourTexts::isShipped(const QString& language)
{
    return language.startsWith(QLatin1String("en")) || QFile::exists(resourcePath(language));
}

QString MeetingsTourTexts::tourLanguage(const QStringList& uiLanguages,
                                        const std::function<bool(const QString&)>& shipped)
{
    // The user's order comes first: a tag's base language is tried before the next tag. With
    // "pt-BR" then "de" and only "de" shipped, pt_BR and pt fail and "de" is returned; were "pt"
    // shipped too, it would win.
    for (const QString& tag : uiLanguages) {
        QString language = tag;
        // Locale tags come with hyphens, while the resource names are looked up with underscores.
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (shipped(language))
            return language;
        // Only the first part is tried, so "zh_Hans_CN" falls back to "zh" and not to "zh_Hans".
        // The test below avoids asking twice about a tag that has no further parts.
        const QString base = language.section(QLatin1Char('_'), 0, 0);
        if (base != language && shipped(base))
            return base;
    }
    // Also the answer for an empty list.
    return QStringLiteral("en");
}

QString MeetingsTourTexts::tourLanguage()
{
    // Reads the default locale, so a locale set with QLocale::setDefault() decides here.
    return tourLanguage(QLocale().uiLanguages(), [](const QString& language) { return isShipped(language); });
}

QString MeetingsTourTexts::translate(const char* english) const
{
    if (m_translator) {
        // An empty result means that this text has no translation, so one translation file may
        // cover only part of the texts.
        const QString translated = m_translator->translate(kContext, english);
        if (!translated.isEmpty())
            return translated;
    }
    // The literals hold typographic apostrophes, so they are decoded as UTF-8.
    return QString::fromUtf8(english);
}

QString MeetingsTourTexts::title() const
{
    // The mark only lets the translation tools find the literal; the look-up happens in
    // translate() at run time.
    return translate(QT_TRANSLATE_NOOP("MeetingsTour", "Friday lunch"));
}

QString MeetingsTourTexts::hostName() const
{
    // An id, not English, so that a translation may pick a local name.
    if (m_translator) {
        // Asked directly and not through translate(), whose fallback would put the id itself on
        // screen as the name.
        const QString name = m_translator->translate(kContext, "onboarding.meetings.sample.host.name");
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Maya");
}

QString MeetingsTourTexts::guestName() const
{
    // Works as hostName() does, with its own id; each name falls back separately, so a file may
    // translate just one of them.
    if (m_translator) {
        const QString name = m_translator->translate(kContext, "onboarding.meetings.sample.guest.name");
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Theo");
}

QString MeetingsTourTexts::line(int index) const
{
    // Clamped instead of checked: -1 gives the first line and kLineCount the last, so no index
    // reads outside the table.
    return translate(kLines[std::clamp(index, 0, kLineCount - 1)]);
}

QString MeetingsTourTexts::privateNotes() const
{
    // The heading mark, the line breaks and the dashes are part of the text that is looked up, so
    // a translation has to carry its own.
    return translate(QT_TRANSLATE_NOOP("MeetingsTour", "## To remember\n\n- Check dietary needs by Thursday.\n- "
                                                       "Leave room for dessert."));
}

QString MeetingsTourTexts::actionItem(int index) const
{
    // Out-of-range indexes are clamped as in line(), so a caller that counts too far sees the last
    // item again.
    return translate(kActionItems[std::clamp(index, 0, kActionItemCount - 1)]);
}

QString MeetingsTourTexts::defaultSummary() const
{
    // In each summary %1 is the host and %2 the guest, whatever their order in the text; here the
    // guest's line comes first. Both go in with one arg() call, which replaces them in a single
    // pass, so a "%2" inside a name would not be filled in again.
    return translate(QT_TRANSLATE_NOOP(
                         "MeetingsTour",
                         "Friday lunch is planned for 12:30.\n\n## The plan\n\nThe team goes to Rosa\u2019s, where a "
                         "quiet table in the back seats six. Everyone meets in the lobby at 12:20 and walks over "
                         "together; we order at the table, within the team budget of about $20 a person.\n\n## Next "
                         "steps\n\n- %2 will book the table and send the invite.\n- %1 will check dietary needs by "
                         "Thursday."))
        .arg(hostName(), guestName());
}

QString MeetingsTourTexts::emailSummary() const
{
    // Written in the host's voice: "I" is the speaker who signs as %1, and the guest is named as
    // %2. A translation has to keep that role, or the tasks change hands.
    return translate(QT_TRANSLATE_NOOP("MeetingsTour",
                                       "Hi all,\n\nThanks for helping plan Friday\u2019s team lunch.\n\nHere\u2019s "
                                       "what we covered:\n\n- We\u2019re going to Rosa\u2019s for pizza.\n- A quiet "
                                       "table for six at 12:30.\n- Dietary needs checked by Thursday.\n\nNext "
                                       "steps:\n\n- %2 books the table and sends the invite.\n- I\u2019ll check "
                                       "everyone\u2019s dietary needs by Thursday.\n\nBest,\n%1"))
        .arg(hostName(), guestName());
}

QString MeetingsTourTexts::actionItemsSummary() const
{
    // %2 stands here twice and arg() fills in both places, so the guest gets the booking and the
    // invite and the host the dietary check, as in the other two summaries.
    return translate(QT_TRANSLATE_NOOP("MeetingsTour",
                                       "## Decisions\n\n- Lunch at Rosa\u2019s, Friday at 12:30.\n\n## Action "
                                       "items\n\n- %2: Book a table for six.\n- %2: Send the invite once it is "
                                       "booked.\n- %1: Check dietary needs by Thursday."))
        .arg(hostName(), guestName());
}

} // namespace velm
