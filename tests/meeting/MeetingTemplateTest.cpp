/*
 * Pins down the template value type: the exact shape of the shipped prompts, the tables of
 * built-in and starter templates, and the rules for reading and writing JSON. Reading cases go
 * from JSON text through a small parsing helper into `fromJson`, whose optional result is compared
 * whole. Writing cases look at which keys `toJson` produces and then read the object back, so both
 * directions have to agree on their defaults.
 */
#include "meeting/notes/MeetingTemplate.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Text that does not parse, or is not an object, gives an empty object. A typing error in a case's
// JSON would therefore look like a missing key and satisfy a case that expects nullopt.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(MeetingTemplateTest, ShippedPromptsHaveTheirExactShape)
{
    struct Case {
        QString text;
        // Counted as QString counts, in UTF-16 code units and not in bytes.
        int characters;
        int lines;
        const char* firstLine;
        // Null where the last line is not checked.
        const char* lastLine;
    };
    const Case cases[] = {
        {MeetingTemplate::summaryPrompt(), 558, 23,
         "Write meeting notes that someone who missed the meeting can read to catch up. Only include what was "
         "actually discussed.",
         "- [ ] @<name> <what they will deliver>"},
        {MeetingTemplate::actionItemsPrompt(), 769, 14,
         "Write the follow-through document for this meeting: what was decided and who committed to what, without "
         "the discussion detail.",
         nullptr},
        {MeetingTemplate::emailFollowUpPrompt(), 1252, 12,
         "Write the follow-up email the user would send to the other attendees right after this meeting.", nullptr},
        {MeetingTemplate::earlierActionItemsPrompt(), 686, 12,
         "You are extracting outcomes from a diarized meeting transcript. Each line is",
         "source makes the commitment clear."},
    };
    for (const Case& shipped : cases) {
        SCOPED_TRACE(shipped.firstLine);
        EXPECT_EQ(shipped.text.size(), shipped.characters);
        const QStringList lines = shipped.text.split(u'\n');
        // Splitting gives one line more than there are line breaks, so 23 lines mean 22 breaks.
        EXPECT_EQ(lines.size(), shipped.lines);
        EXPECT_EQ(lines.first(), QString::fromUtf8(shipped.firstLine));
        if (shipped.lastLine) {
            EXPECT_EQ(lines.last(), QString::fromUtf8(shipped.lastLine));
        }
        EXPECT_FALSE(shipped.text.endsWith(u'\n'));
    }
    // 686 code units take 688 bytes in UTF-8, so the text is not pure ASCII; a single three-byte
    // character would account for the difference.
    EXPECT_EQ(MeetingTemplate::earlierActionItemsPrompt().toUtf8().size(), 688);
    // Index 9 is the tenth line; its two leading spaces make it a nested list item and are part of
    // the prompt.
    EXPECT_EQ(MeetingTemplate::summaryPrompt().split(u'\n').at(9), QStringLiteral("  - <reason or detail it needs>"));
}

TEST(MeetingTemplateTest, TablesNameTheShippedTemplates)
{
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(MeetingTemplate::builtIns().size(), 1);
    const MeetingTemplate& summary = MeetingTemplate::builtIns().front();
    // The last value is hasPromptOverride: false although the prompt is filled, since this is the
    // shipped text.
    EXPECT_EQ(summary, (MeetingTemplate{"default", "Summary", "doc.text",
                                        "What was discussed, decisions made, and action items.",
                                        MeetingTemplate::summaryPrompt(), 1, true, false}));
    ASSERT_EQ(MeetingTemplate::starters().size(), 2);
    EXPECT_EQ(MeetingTemplate::starters().at(0).key, "starter.email-follow-up");
    EXPECT_EQ(MeetingTemplate::starters().at(0).name, "Email follow up");
    EXPECT_EQ(MeetingTemplate::starters().at(0).iconName, "envelope");
    EXPECT_EQ(MeetingTemplate::starters().at(0).description, "A follow-up email to the attendees, ready to send.");
    EXPECT_EQ(MeetingTemplate::starters().at(1).key, "starter.action-items");
    EXPECT_EQ(MeetingTemplate::starters().at(1).iconName, "checklist");
    EXPECT_EQ(MeetingTemplate::starters().at(1).description, "Decisions and commitments, minimal recap.");
    // The earlier wording of this starter's prompt stays available under its key; the email
    // starter has none.
    EXPECT_EQ(MeetingTemplate::legacyStarterPrompts("starter.action-items"),
              QStringList{MeetingTemplate::earlierActionItemsPrompt()});
    EXPECT_TRUE(MeetingTemplate::legacyStarterPrompts("starter.email-follow-up").isEmpty());
}

TEST(MeetingTemplateTest, ReadsObjectsAsStored)
{
    struct Case {
        const char* json;
        // Empty when the object must be refused as a whole.
        std::optional<MeetingTemplate> expected;
    };
    // A key and a name are required, and a member of the wrong type refuses the object, as version
    // "1" or 1.5 does. A null iconName or version counts as absent, and unknown members are
    // ignored. Absent values become empty texts, version 1 and starred, except that
    // "starter.brainstorm" starts unstarred. A prompt sets the override flag under "default" but
    // not under "k".
    const Case cases[] = {
        {R"({"key":"k","name":"N"})", MeetingTemplate{"k", "N", "", "", "", 1, true, false}},
        {R"({"key":"starter.brainstorm","name":"B"})",
         MeetingTemplate{"starter.brainstorm", "B", "", "", "", 1, false, false}},
        {R"({"key":"starter.brainstorm","name":"B","isStarred":true})",
         MeetingTemplate{"starter.brainstorm", "B", "", "", "", 1, true, false}},
        {R"({"key":"default","name":"S","prompt":"P"})", MeetingTemplate{"default", "S", "", "", "P", 1, true, true}},
        {R"({"key":"default","name":"S"})", MeetingTemplate{"default", "S", "", "", "", 1, true, false}},
        {R"({"key":"k","name":"N","prompt":"P"})", MeetingTemplate{"k", "N", "", "", "P", 1, true, false}},
        {R"({"key":"k","name":"N","iconName":null,"version":null,"extra":[1,2]})",
         MeetingTemplate{"k", "N", "", "", "", 1, true, false}},
        {R"({"key":"k","name":"N","version":7,"isStarred":false,"description":"D","iconName":"I"})",
         MeetingTemplate{"k", "N", "I", "D", "", 7, false, false}},
        {R"({"name":"N"})", std::nullopt},
        {R"({"key":"k"})", std::nullopt},
        {R"({"key":"k","name":null})", std::nullopt},
        {R"({"key":"k","name":"N","version":"1"})", std::nullopt},
        {R"({"key":"k","name":"N","version":1.5})", std::nullopt},
        {R"({"key":"k","name":"N","isStarred":"yes"})", std::nullopt},
        {R"({"key":7,"name":"N"})", std::nullopt},
        {R"({"key":"k","name":"N","prompt":["a"]})", std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.json);
        // Two optionals are equal when both are empty or both hold equal templates, so one
        // comparison covers accepted and refused cases.
        EXPECT_EQ(MeetingTemplate::fromJson(object(entry.json)), entry.expected);
    }
}

TEST(MeetingTemplateTest, WritesOnlyWhatTheKindStores)
{
    // A copy, so that setting the flag below leaves the shared table as it is.
    MeetingTemplate summary = MeetingTemplate::builtIns().front();
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical. Without an
    // override the built-in stores no prompt, although its field is filled.
    EXPECT_EQ(summary.toJson().keys(), (QStringList{"iconName", "key", "name"}));
    summary.hasPromptOverride = true;
    EXPECT_EQ(summary.toJson().keys(), (QStringList{"iconName", "key", "name", "prompt"}));

    // Version 3 and unstarred differ from the reading defaults of 1 and true, so a member lost on
    // the way would show in the round trip.
    const MeetingTemplate user{"weekly", "Weekly", "star", "D", "P", 3, false, false};
    EXPECT_EQ(user.toJson().keys(),
              (QStringList{"description", "iconName", "isStarred", "key", "name", "prompt", "version"}));
    EXPECT_EQ(MeetingTemplate::fromJson(user.toJson()), user);

    const auto summaryBack = MeetingTemplate::fromJson(summary.toJson());
    ASSERT_TRUE(summaryBack);
    // The built-in's description is not written, so it comes back empty and not as the shipped
    // text.
    EXPECT_EQ(summaryBack->description, "");
    // The flag has no key of its own in the JSON: reading derives it from the key "default"
    // together with a stored prompt.
    EXPECT_TRUE(summaryBack->hasPromptOverride);
    EXPECT_EQ(summaryBack->prompt, summary.prompt);
}

TEST(MeetingTemplateTest, LocalizesOnlyShippedNamesUnderTheirKeys)
{
    EXPECT_EQ(MeetingTemplate::localizedName("Summary", QStringLiteral("default")), "Summary");
    EXPECT_EQ(MeetingTemplate::localizedName("Summary", QStringLiteral("other")), "Summary");
    // The key may be left out, and a name that is not shipped comes back unchanged.
    EXPECT_EQ(MeetingTemplate::localizedName("My notes"), "My notes");
    EXPECT_EQ(MeetingTemplate::localizedDescription("Something else"), "Something else");
}
