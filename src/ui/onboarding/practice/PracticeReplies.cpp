/*
 * Supplies the practice chat's wording and decides which scripted reply comes next. Texts are
 * looked up by their source string in a translator held by PracticeTexts, with that source string
 * as the fallback, and the shortcut name is filled in after translation. OnboardingPracticeReplies
 * keeps just two counters and takes the texts as an argument, so the place in the script does not
 * depend on the language.
 */
#include "ui/onboarding/practice/PracticeReplies.h"

#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>

namespace velm {

namespace {

// Has to equal the context spelled out in the QT_TRANSLATE_NOOP marks, or lookups miss and the
// source strings are shown.
constexpr const char* kContext = "OnboardingPractice";

//: Context: onboarding.dictation.shortcutTest; Practice chat reply from the fictional teammate after the person
//: dictates. Keep it casual.
const char* const kDictatedReplies[PracticeTexts::kDictatedReplyCount] = {
    QT_TRANSLATE_NOOP("OnboardingPractice", "That\u2019s your first message with Velmorandine.\nWelcome aboard 🤝"),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Nice, you\u2019ve got it. Hit Continue when you\u2019re ready."),
    QT_TRANSLATE_NOOP("OnboardingPractice",
                      "Another good one. You can do this in your other apps too. Let\u2019s get you there."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Flawless. The Continue button is still right down there."),
    QT_TRANSLATE_NOOP("OnboardingPractice",
                      "Very impressive. Time to check out the rest of the app though. Hit Continue"),
    QT_TRANSLATE_NOOP("OnboardingPractice",
                      "You\u2019ve officially passed the messaging part. Several times. Click Continue."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Incredible work. I\u2019m running out of congratulations. Continue."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Alright, nice - I\u2019m busy though, talk to you later."),
};

//: Context: onboarding.dictation.shortcutTest; Practice chat reply when the person typed instead of dictating.
//: The placeholder is the shortcut name.
const char* const kTypedReplies[4] = {
    QT_TRANSLATE_NOOP("OnboardingPractice", "I saw you type that... Hold %1 and dictate your reply."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "You can type. Try holding %1 and saying the next one."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Still typing? Hold %1 and talk to me."),
    QT_TRANSLATE_NOOP("OnboardingPractice", "Okay, I believe you can type. Let\u2019s try dictation - hold %1."),
};

/// Puts the name in place of "%1" as it stands (a "%" in the name stays text).
QString withName(QString text, const QString& name)
{
    // Just the first placeholder is replaced: "Hold %1 and talk to me." with "Fn" becomes "Hold Fn
    // and talk to me." A text without a placeholder comes back unchanged.
    const int at = text.indexOf(QLatin1String("%1"));
    if (at >= 0)
        text.replace(at, 2, name);
    return text;
}

// Loads a translator without installing it in the application, so it serves just the lookups made
// through it. QTranslator tries the locale's languages in turn, from the more specific name to the
// more general. Null means that none was found, which translate takes as a sign to use the source
// strings.
std::shared_ptr<const QTranslator> loadTranslator(const QLocale& locale)
{
    auto translator = std::make_shared<QTranslator>();
    if (!translator->load(locale, QStringLiteral("practice"), QStringLiteral("_"),
                          QStringLiteral(":/velm/onboarding/practice/i18n")))
        return nullptr;
    return translator;
}

} // namespace

ChatMessage ChatMessage::make(Author author, const QString& text, const QDateTime& date)
{
    // A new id even for equal texts, so that the chat thread can track the arrival of two
    // identical messages apart.
    return {QUuid::createUuid(), author, text, date};
}

QueuedPracticeReply QueuedPracticeReply::make(const QString& text)
{
    return {QUuid::createUuid(), text};
}

PracticeTexts::PracticeTexts(const QLocale& locale) : m_translator(loadTranslator(locale)) {}

PracticeTexts::PracticeTexts(std::shared_ptr<const QTranslator> translator) : m_translator(std::move(translator)) {}

QString PracticeTexts::teammateName()
{
    return QStringLiteral("Maren");
}

QString PracticeTexts::translate(const char* english) const
{
    if (m_translator) {
        const QString translated = m_translator->translate(kContext, english);
        // QTranslator returns an empty string for a text it does not know, so an empty translation
        // counts as missing.
        if (!translated.isEmpty())
            return translated;
    }
    // The source strings hold curly quotes and emoji, which need decoding as UTF-8.
    return QString::fromUtf8(english);
}

QString PracticeTexts::opening() const
{
    //: Context: onboarding.dictation.shortcutTest; First chat message from the fictional teammate. Keep
    //: Velmorandine unchanged.
    return translate(QT_TRANSLATE_NOOP(
        "OnboardingPractice", "Hey, welcome to Velmorandine! Glad you\u2019re here.\nHow\u2019s your day going?"));
}

QString PracticeTexts::coachHint() const
{
    //: Context: onboarding.dictation.shortcutTest; Hint from the fictional teammate before the person clicks the
    //: message field.
    return translate(QT_TRANSLATE_NOOP("OnboardingPractice", "Try clicking the input field first 🙂"));
}

// The one text looked up by an identifier instead of its English wording. When translate finds
// nothing it hands the identifier back, and the comparison turns that into "You" so it never
// reaches the screen.
QString PracticeTexts::youLabel() const
{
    //: Context: onboarding.dictation.shortcutTest; Name shown above the person's own message in the practice chat.
    const char* key = QT_TRANSLATE_NOOP("OnboardingPractice", "onboarding.dictation.chat.you.label");
    const QString text = translate(key);
    return text == QLatin1String(key) ? QStringLiteral("You") : text;
}

QString PracticeTexts::placeholder() const
{
    return translate(QT_TRANSLATE_NOOP("OnboardingPractice", "Click the input field"));
}

QString PracticeTexts::fieldLabel() const
{
    return translate(QT_TRANSLATE_NOOP("OnboardingPractice", "Practice message field"));
}

QString PracticeTexts::fieldHint(const QString& keyName) const
{
    return withName(
        translate(QT_TRANSLATE_NOOP("OnboardingPractice", "Hold %1 and speak \u2014 your words land here.")), keyName);
}

QString PracticeTexts::sendLabel() const
{
    return translate(QT_TRANSLATE_NOOP("OnboardingPractice", "Send"));
}

QString PracticeTexts::dictatedReply(int index) const
{
    // Clamped to the table: -1 gives the first line and 9 the last.
    return translate(kDictatedReplies[std::clamp(index, 0, kDictatedReplyCount - 1)]);
}

QString PracticeTexts::typedReply(int variant, const QString& keyName) const
{
    // Anything outside 0 to 2 takes the last variant, so 5 and -1 both give 3 and the table is
    // never read out of bounds.
    const int which = variant >= 0 && variant <= 2 ? variant : 3;
    return withName(translate(kTypedReplies[which]), keyName);
}

std::optional<QString> OnboardingPracticeReplies::nextReply(bool dictated, const QString& keyName,
                                                            const PracticeTexts& texts)
{
    // Checked before the kind of message, so once the eight dictated lines are used up, typed
    // messages get no answer either.
    if (index >= PracticeTexts::kDictatedReplyCount)
        return std::nullopt;
    if (dictated)
        return texts.dictatedReply(index++);
    // Typed replies go round in fours, the fifth being the first again. They leave index alone, so
    // typing does not bring the end of the conversation nearer.
    return texts.typedReply(typedIndex++ % 4, keyName);
}

} // namespace velm
