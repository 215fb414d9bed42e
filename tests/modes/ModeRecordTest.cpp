/*
 * Checks how a Mode is read from and written to JSON, how its type, tone and language model settle
 * the prompt, and how tagged replies and language codes are resolved. The record tests start from
 * literal JSON passed to decode(), from the built-in default, or from richMode(), and several
 * compare whole modes with ==. The tests share no mutable state, so they can run in any order.
 */
#include "modes/Language.h"
#include "modes/Mode.h"
#include "modes/TaggedResponse.h"
#include "util/Error.h"

#include <QJsonArray>

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Text that fails to parse or is not a JSON object gives an empty object here, which decodes to
// the built-in default instead of throwing. A typo in a literal therefore shows up as default
// values.
Mode decode(const char* json)
{
    return Mode::fromJson(QJsonDocument::fromJson(json).object());
}

// Moves many fields off their defaults, so that one lost in encoding makes the decoded mode
// unequal. The prompt example gets a fresh id on each call, so two results never compare equal;
// copy one result when equal modes are needed.
Mode richMode()
{
    Mode mode = Mode::builtInDefault();
    mode.key = QStringLiteral("work");
    mode.name = QStringLiteral("Work");
    mode.type = ModeType::velm;
    mode.tone = Tone::semiFormal;
    mode.playbackBehavior = PlaybackSuppression::duck;
    // The field is optional, and false is a set value distinct from absent, so it has to survive a
    // round trip too.
    mode.autoPaste = false;
    mode.shortcut = ModeShortcutConfig{12, 256};
    mode.promptExamples = {PromptExample{QUuid::createUuid(), QStringLiteral("in"), QStringLiteral("out")}};
    mode.activationApps = {QStringLiteral("org.mozilla.firefox")};
    mode.activationSites = {QStringLiteral("mail.example.com")};
    mode.version = 3;
    return mode;
}

TEST(ModeRecord, EmptyObjectDecodesToTheBuiltInDefault)
{
    const Mode mode = decode("{}");
    EXPECT_EQ(mode, Mode::builtInDefault());
    // The literals pin the defaults themselves; the comparison above would still pass if both
    // sides changed together.
    EXPECT_EQ(mode.key, "default");
    EXPECT_EQ(mode.voiceModelID, "kv-4");
    EXPECT_EQ(mode.languageModelID, "kl-4");
    EXPECT_TRUE(mode.autocapitalizeInsert);
    EXPECT_FALSE(mode.tone);
    EXPECT_EQ(Mode::builtInDefault().contextTemplate.size(), 68);
}

TEST(ModeRecord, RoundTripKeepsEveryFieldAndOmitsAbsentOptionals)
{
    const Mode mode = richMode();
    EXPECT_EQ(Mode::fromJson(mode.toJson()), mode);

    const QJsonObject plain = Mode::builtInDefault().toJson();
    for (const char* absent : {"tone", "playbackBehavior", "autoPaste", "shortcut", "smartCapitalization"})
        EXPECT_FALSE(plain.contains(QLatin1String(absent))) << absent;
    // Catches a key added or dropped by the encoder. A new field that is written even at its
    // default needs this number raised.
    EXPECT_EQ(plain.size(), 25);
    // The stored strings differ from the enumerator names, so renaming an enumerator must leave
    // them alone or saved modes stop decoding.
    EXPECT_EQ(mode.toJson().value(QStringLiteral("type")).toString(), "velmo");
    EXPECT_EQ(mode.toJson().value(QStringLiteral("tone")).toString(), "semi-formal");
}

TEST(ModeRecord, LegacyKeysAreReadIntoTheCurrentFields)
{
    struct Case {
        const char* json;
        std::optional<PlaybackSuppression> playback;
        bool autocapitalize;
    };
    // The rows fix the precedence. A current key beats the old ones; among the old ones mute beats
    // duck, and duck beats keepPlaying. For example, pauseMediaPlayback false gives keepPlaying
    // alone, but duck when duckOutputVolume is true. A true pauseMediaPlayback sets nothing, and
    // null counts as absent.
    const Case cases[] = {
        {R"({"adjustOutputVolume": true, "duckOutputVolume": true})", PlaybackSuppression::mute, true},
        {R"({"duckOutputVolume": true, "pauseMediaPlayback": false})", PlaybackSuppression::duck, true},
        {R"({"pauseMediaPlayback": false})", PlaybackSuppression::keepPlaying, true},
        {R"({"pauseMediaPlayback": true})", std::nullopt, true},
        {R"({"playbackBehavior": "pause", "adjustOutputVolume": true})", PlaybackSuppression::pause, true},
        {R"({"smartCapitalization": false})", std::nullopt, false},
        {R"({"smartCapitalization": false, "autocapitalizeInsert": true})", std::nullopt, true},
        {R"({"adjustOutputVolume": null, "smartCapitalization": null})", std::nullopt, true},
    };
    for (const Case& c : cases) {
        const Mode mode = decode(c.json);
        EXPECT_EQ(mode.playbackBehavior, c.playback) << c.json;
        EXPECT_EQ(mode.autocapitalizeInsert, c.autocapitalize) << c.json;
        // Writing completes the migration: the old keys are gone whichever of them was read.
        const QJsonObject written = mode.toJson();
        for (const char* legacy :
             {"smartCapitalization", "adjustOutputVolume", "duckOutputVolume", "pauseMediaPlayback"})
            EXPECT_FALSE(written.contains(QLatin1String(legacy)));
    }
}

TEST(ModeRecord, MalformedValuesFailTheWholeDecode)
{
    // Each literal breaks one field only, such as a fractional version, one number in a list of
    // strings, or a prompt example without an id. That is enough to reject the whole mode.
    for (const char* json : {R"({"type": "Voice"})", R"({"tone": "loud"})",
                             R"({"name": 3})", R"({"activationApps": ["a", 1]})", R"({"version": 1.5})",
                             R"({"promptExamples": [{"input": "a", "output": "b"}]})",
                             R"({"shortcut": {"carbonKeyCode": 1}})", R"({"adjustOutputVolume": "yes"})"}) {
        EXPECT_THROW(decode(json), Error) << json;
    }
    // Calls fromJson directly because decode() would turn an array into an empty object.
    EXPECT_THROW(Mode::fromJson(QJsonValue(QJsonArray())), Error);
    EXPECT_EQ(decode(R"({"type": "velmo"})").type, ModeType::velm);
    EXPECT_FALSE(decode(R"({"tone": null})").toJson().contains(QStringLiteral("tone")));
}

// These two fields are the exception to the strict decoding above. An unreadable value reads as
// unset, but its raw JSON is kept and written back, so loading and saving a mode does not destroy
// it.
TEST(ModeRecord, UnreadablePlaybackAndAutoPasteAreKeptUntilSet)
{
    struct Case {
        const char* json;
        const char* key;
        QJsonValue kept;
    };
    const QList<Case> cases{
        {R"({"playbackBehavior": "fadeOut"})", "playbackBehavior", QJsonValue(QStringLiteral("fadeOut"))},
        {R"({"autoPaste": "sometimes"})", "autoPaste", QJsonValue(QStringLiteral("sometimes"))},
        {R"({"autoPaste": 1})", "autoPaste", QJsonValue(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Mode mode = decode(c.json);
        EXPECT_EQ(mode.playbackBehavior, std::nullopt);
        EXPECT_EQ(mode.autoPaste, std::nullopt);
        EXPECT_EQ(mode.toJson().value(QLatin1String(c.key)), c.kept);
        EXPECT_EQ(Mode::fromJson(mode.toJson()), mode) << "read back the same";

        Mode set = mode;
        set.setPlaybackBehavior(PlaybackSuppression::duck);
        set.setAutoPaste(false);
        EXPECT_EQ(set.toJson().value(QStringLiteral("playbackBehavior")).toString(), "duck");
        EXPECT_EQ(set.toJson().value(QStringLiteral("autoPaste")), QJsonValue(false));
        Mode cleared = mode;
        // Setting nullopt is not a no-op, although the field already reads as nullopt: it discards
        // the kept raw value, and the key disappears from the output.
        cleared.setPlaybackBehavior(std::nullopt);
        cleared.setAutoPaste(std::nullopt);
        EXPECT_FALSE(cleared.toJson().contains(QLatin1String(c.key))) << "the user chose the default";
    }
}

TEST(ModeRecord, EqualityCoversPromptExampleIds)
{
    Mode a = richMode();
    Mode b = a;
    // Only the id differs. If == ignored it, the round-trip test would miss ids being regenerated
    // on decode.
    b.promptExamples[0].id = QUuid::createUuid();
    EXPECT_NE(a, b);
}

TEST(ModeRecord, LanguageModelUseAndTones)
{
    Mode voice = Mode::builtInDefault();
    // The default has a language model id, so it is the voice type that rules out its use here.
    // The message type below needs a non-empty id as well.
    EXPECT_FALSE(voice.usesLanguageModel());
    Mode message = voice;
    message.type = ModeType::message;
    EXPECT_TRUE(message.usesLanguageModel());
    message.languageModelID.clear();
    EXPECT_FALSE(message.usesLanguageModel());

    Mode formal = voice;
    formal.type = ModeType::message;
    formal.tone = Tone::formal;
    // The fake texts spell out the enumerator's number, so the expected strings show which prompt
    // and tone were picked. Tone::formal is 4, giving "TONE4", a blank line, then the prompt;
    // reordering Tone breaks that literal.
    const PromptTexts texts{[](BuiltInPrompt prompt) { return QStringLiteral("P%1").arg(int(prompt)); },
                            [](Tone tone) { return QStringLiteral("TONE%1").arg(int(tone)); }};
    EXPECT_TRUE(formal.supportsTone());
    EXPECT_EQ(formal.effectivePrompt(texts), QStringLiteral("TONE4\n\nP%1").arg(int(BuiltInPrompt::formalMessage)));
    // Only the model changes. The tone is still offered for the type but no longer takes effect,
    // so its text drops out while the formal message prompt stays.
    formal.languageModelID = QStringLiteral("k4-mini");
    EXPECT_TRUE(formal.offersTone());
    EXPECT_FALSE(formal.supportsTone());
    EXPECT_FALSE(formal.effectiveTone());
    EXPECT_EQ(formal.effectivePrompt(texts), QStringLiteral("P%1").arg(int(BuiltInPrompt::formalMessage)));

    Mode balanced = message;
    balanced.tone = Tone::balanced;
    EXPECT_EQ(balanced.builtInPrompt(), BuiltInPrompt::message);
    // No tone is not the same as balanced: without one, the message type falls back to the formal
    // prompt.
    balanced.tone.reset();
    EXPECT_EQ(balanced.builtInPrompt(), BuiltInPrompt::formalMessage);
    Mode custom = formal;
    custom.type = ModeType::custom;
    custom.prompt = QStringLiteral("mine");
    custom.languageModelID = QStringLiteral("kl-4");
    // The formal tone is still set and the model is back to kl-4, yet a custom prompt is returned
    // without any tone text.
    EXPECT_EQ(custom.effectivePrompt(texts), "mine");
}

TEST(ModeRecord, DisplayNamesAndTypeSwitch)
{
    EXPECT_EQ(Mode::displayName(QStringLiteral("Mail"), ModeType::email), "Mail");
    EXPECT_EQ(Mode::displayName(QStringLiteral("Mail"), ModeType::custom), "Mail");
    EXPECT_EQ(Mode::displayName(QStringLiteral("Balance")), "Balance");
    EXPECT_EQ(Mode::displayName(QStringLiteral("My mode")), "My mode");

    Mode message = Mode::builtInDefault();
    message.name = QStringLiteral("Message");
    message.type = ModeType::message;
    // The name "Message" follows the type to "Note", whereas the user's own name "Work" below
    // survives the switch.
    EXPECT_EQ(message.withType(ModeType::note).name, "Note");
    EXPECT_TRUE(message.withType(ModeType::voice).languageModelID.isEmpty());
    Mode voice = Mode::builtInDefault();
    voice.name = QStringLiteral("Work");
    // Starts without a model to show that switching to custom fills one in, along with a starter
    // prompt.
    voice.languageModelID.clear();
    const Mode custom = voice.withType(ModeType::custom);
    EXPECT_EQ(custom.name, "Work");
    EXPECT_EQ(custom.languageModelID, "kl-4");
    EXPECT_EQ(custom.prompt.size(), 224);
}

TEST(TaggedResponse, ExtractsAndTrims)
{
    // Covers incomplete replies too: a missing or cut-off closing tag still yields the content. A
    // closing tag with no opening tag is left in the text, and one that comes before the opening
    // tag is skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"  <vl_response_content>Hello</vl_response_content>  ", "Hello"},
        {"Sure! <vl_response_content>Hi there", "Hi there"},
        {"Hi there</vl_response_con", "Hi there"},
        {"<vl_resp<Hi", "Hi"},
        {"  plain  ", "plain"},
        {"a</vl_response_content>", "a</vl_response_content>"},
        {"</vl_response_content>x<vl_response_content>y", "y"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(extractTaggedResponse(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(LanguageTable, LookupAndBestMatch)
{
    EXPECT_EQ(Language::all().size(), 103);
    for (const char* code : {"EN", "en-US", ""})
        EXPECT_EQ(Language::find(QString::fromLatin1(code)).id, "en");
    EXPECT_TRUE(Language::find(QStringLiteral("auto")).vocabularyString.isEmpty());
    EXPECT_EQ(Language::deepgramNovaLanguages().size(), 38);
    EXPECT_EQ(Language::argmaxEngineLanguages().size(), 25);
    EXPECT_EQ(Language::cohereLanguages().size(), 16);

    const QList<Language> chinese{Language::find(QStringLiteral("zh")), Language::find(QStringLiteral("zh-TW"))};
    // The script decides, not the region: Hant picks zh-TW even for HK.
    EXPECT_EQ(Language::bestMatch({QStringLiteral("zh-Hant-HK")}, chinese).id, "zh-TW");
    EXPECT_EQ(Language::bestMatch({QStringLiteral("zh-Hans-CN")}, chinese).id, "zh");
    const QList<Language> norwegian{Language::find(QStringLiteral("en")), Language::find(QStringLiteral("no"))};
    // The order of preferences wins over the order of candidates, so nb-NO matches "no" although
    // "en" is listed first.
    EXPECT_EQ(Language::bestMatch({QStringLiteral("nb-NO"), QStringLiteral("en-US")}, norwegian).id, "no");
    const QList<Language> frde{Language::find(QStringLiteral("fr")), Language::find(QStringLiteral("de"))};
    // With no match the first candidate is returned; with no candidates at all, as in the last
    // check, English is.
    EXPECT_EQ(Language::bestMatch({QStringLiteral("en-US")}, frde).id, "fr");
    EXPECT_EQ(Language::bestMatch({QStringLiteral("en-GB")}, Language::all()).id, "en");
    EXPECT_EQ(Language::bestMatch({}, {}).id, "en");
}

} // namespace
} // namespace velm
