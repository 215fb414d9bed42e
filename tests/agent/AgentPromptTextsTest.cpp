/*
 * Checks two steps that prepare an agent's request for display: turning its texts into
 * translatable ones, and estimating the space it needs. Known English texts are split into a fixed
 * resource and an optional variable part, then resolved back through a translator, while unknown
 * texts pass through unchanged. For the layout, sessions built by a small helper carry plain text
 * or JSON in their last message, from which a preview derives line counts and heights. The hint
 * tests then check the width class and total height chosen for such sessions.
 */
#include "agent/AgentPromptTexts.h"
#include "agent/AgentLayoutHint.h"

#include <QTranslator>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// German texts for a few of the agent prompt's strings.
class GermanTexts final : public QTranslator {
public:
    // Returns a null string for anything it does not know, which Qt takes as no translation. The
    // tests rely on this to see the English text come through for "Edit file?" and "Reject".
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (QByteArray(context) != "AgentPrompt")
            return {};
        const QByteArray text(source);
        if (text == "Run command?")
            return QStringLiteral("Befehl ausführen?");
        if (text == "Always allow in %1")
            return QStringLiteral("Immer erlauben in %1");
        if (text == "Plan")
            return QStringLiteral("Plan");
        if (text == "Approve")
            return QStringLiteral("Genehmigen");
        return {};
    }
    // A QTranslator without a loaded catalogue reports itself empty. The texts here live in code,
    // so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

TEST(AgentPromptTexts, KnownTextsOfTheHookAreRecognisedAndOthersShownAsReceived)
{
    struct Case {
        const char* text;
        bool heading;
        const char* english; // null: no resource
        const char* argument;
    };
    const Case cases[] = {
        {"Run command?", true, "Run command?", nullptr},
        {"Run command", true, nullptr, nullptr},
        {"Permission needed for Task", true, "Permission needed for %1", "Task"},
        {"Permission needed for ", true, nullptr, nullptr},
        {"Yes", false, "Yes", nullptr},
        {"yes", false, nullptr, nullptr},
        {"Always allow", false, "Always allow", nullptr},
        {"Always allow in ~/projects/app/**", false, "Always allow in %1", "~/projects/app/**"},
        {"Always allow Bash", false, "Always allow %1", "Bash"},
        {"Allow all Bash this session", false, "Allow all %1 this session", "Bash"},
        {"Allow all this session", false, nullptr, nullptr},
        {"Bypass permissions for this session", false, "Bypass permissions for this session", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto resource =
            c.heading ? AgentPromptTexts::permissionHeading(c.text) : AgentPromptTexts::permissionOptionLabel(c.text);
        ASSERT_EQ(resource.has_value(), c.english != nullptr);
        if (!resource)
            continue;
        EXPECT_STREQ(resource->english, c.english);
        // Compares optionals, so a text without a variable part must give no argument at all, not
        // an empty one.
        EXPECT_EQ(resource->argument, c.argument ? std::optional<QString>(c.argument) : std::nullopt);
        // Untranslated, each resolves to the text it came from.
        EXPECT_EQ(AgentPromptTexts(nullptr).resolve(resource, "fallback"), QString(c.text));
    }
    // The fallback is used only when there is no resource; the recognised rows above ignore
    // theirs.
    EXPECT_EQ(AgentPromptTexts(nullptr).resolve(std::nullopt, "Run command"), "Run command");
}

TEST(AgentPromptTexts, TranslatedTextsKeepTheirVariablePartAsItStands)
{
    const AgentPromptTexts german(std::make_shared<GermanTexts>());
    EXPECT_EQ(german.resolve(AgentPromptTexts::permissionHeading("Run command?"), ""), "Befehl ausführen?");
    // The variable part itself contains "%1" here. It must be inserted verbatim and not be treated
    // as another placeholder.
    EXPECT_EQ(german.resolve(AgentPromptTexts::permissionOptionLabel("Always allow in src/%1/"), ""),
              "Immer erlauben in src/%1/");
    // The fallback is empty, so the English shown can only come from the recognised resource.
    EXPECT_EQ(german.resolve(AgentPromptTexts::permissionHeading("Edit file?"), ""), "Edit file?");
    // No translation installed for the locale: English.
    EXPECT_EQ(AgentPromptTexts(QLocale(QLocale::German)).resolve(AgentPromptTexts::permissionHeading("Read file?"), ""),
              "Read file?");

    const QList<ElicitationOption> plan{{"Approve", "Go ahead"}, {"Reject", std::nullopt}};
    const QuestionCardText card = german.questionCard("Approve this implementation plan?", QString("Plan"), plan);
    EXPECT_EQ(card.header, QString("Plan"));
    EXPECT_EQ(card.question, "Approve this implementation plan?");
    // "Reject" has no German text in this translator and stays English beside the translated
    // "Genehmigen".
    EXPECT_EQ(card.optionLabels, (QStringList{"Genehmigen", "Reject"}));

    QList<ElicitationOption> three = plan;
    // A third choice means the card no longer counts as a plan approval, so even "Approve", which
    // has a translation, is shown as received.
    three.append({"Later", std::nullopt});
    const QuestionCardText other = german.questionCard("Approve this implementation plan?", QString("Plan"), three);
    EXPECT_EQ(other.optionLabels, (QStringList{"Approve", "Reject", "Later"}));
    // The header is compared with its case: "plan" does not match, although question and options
    // do.
    EXPECT_FALSE(AgentPromptTexts::isPlanApproval("Approve this implementation plan?", QString("plan"), plan));
}

AgentSession request(const QString& status, const QString& message, std::optional<QString> title = std::nullopt)
{
    AgentSession session;
    session.status = status;
    session.lastMessage = message;
    session.title = std::move(title);
    return session;
}

TEST(AgentLayoutHint, SizesFollowTheTextAndTheChoices)
{
    // The placeholder sits after the last fixed field, so an empty argument leaves valid JSON and
    // a suggestions list can be added with its own leading comma.
    const QString permission = R"({"toolName":"Bash","summary":"Run command?","details":"make"%1})";
    const QString suggestions = R"(,"suggestions":[{"label":"Yes"},{"label":"Always allow"},{"label":"No"}])";
    const QString question = R"({"questions":[{"question":"Which?","options":[%1]}%2]})";
    struct Case {
        const char* name;
        AgentSession session;
        AgentLayoutPreview preview; // markdown unchecked when empty
    };
    // Button heights follow 6 + 28 per choice: 90 for three, 118 for four and 6 for a question
    // with none. A permission without suggestions gets 62, the height of two choices. An empty
    // batch has no buttons and gets 0. The 36 for progress appears once there is more than one
    // request or question, and a title of blanks takes no height.
    const Case cases[] = {
        {"empty batch", request("permission", "[]"), {"[]", 1, 0, 0, 0}},
        {"default choices", request("permission", permission.arg("")), {"Run command?\n\nmake", 3, 0, 0, 62}},
        {"three suggestions", request("permission", permission.arg(suggestions)), {{}, 3, 0, 0, 90}},
        {"batch", request("permission", "[" + permission.arg("") + "," + permission.arg("") + "]"), {{}, 3, 0, 36, 62}},
        {"four options",
         request("question", question.arg(R"({"label":"a"},{"label":"b"},{"label":"c"},{"label":"d"})", "")),
         {"Which?", 1, 0, 0, 118}},
        {"no options, two questions",
         request("question", question.arg("", R"(,{"question":"Then?","options":[]})")),
         {"Which?", 1, 0, 36, 6}},
        {"blank title", request("completed", "Done", QString("   ")), {"Done", 1, 0, 0, 0}},
        {"title", request("completed", "Done", QString("Build")), {"Done", 1, 35, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AgentLayoutPreview preview = AgentLayoutPreview::forSession(c.session);
        if (!c.preview.markdown.isEmpty()) {
            EXPECT_EQ(preview.markdown, c.preview.markdown);
        }
        EXPECT_EQ(preview.lineCount, c.preview.lineCount);
        EXPECT_EQ(preview.titleHeight, c.preview.titleHeight);
        EXPECT_EQ(preview.progressHeight, c.preview.progressHeight);
        EXPECT_EQ(preview.optionButtonsHeight, c.preview.optionButtonsHeight);
    }
}

TEST(AgentLayoutHint, SizeClassesAndTheEstimatedHeight)
{
    // A line is 18 high. At width 429, 55 characters still fit on one line and the 56th starts a
    // second, giving 36. Blank text gets 10, less than a line.
    EXPECT_EQ(AgentLayoutHint::estimatedTextHeight(QString(56, u'x'), 429), 36);
    EXPECT_EQ(AgentLayoutHint::estimatedTextHeight(QString(55, u'x'), 429), 18);
    EXPECT_EQ(AgentLayoutHint::estimatedTextHeight("   ", 429), 10);
    EXPECT_EQ(AgentLayoutHint::estimatedTextHeight(QString(74, u'x'), 560), 36);

    // A short completion: 18 + 44, raised to the least height.
    EXPECT_EQ(AgentLayoutHint::forSession(request("completed", "Done")), (AgentLayoutHint{86, 410, 429, false}));
    // 300 characters is the last length in the compact class; one more moves the session to the
    // wider and taller one.
    const AgentLayoutHint compact = AgentLayoutHint::forSession(request("completed", QString(300, u'x')));
    EXPECT_EQ(compact.width, 429);
    EXPECT_EQ(compact.maxHeight, 410);
    const AgentLayoutHint large = AgentLayoutHint::forSession(request("completed", QString(301, u'x')));
    EXPECT_EQ(large.width, 560);
    EXPECT_EQ(large.maxHeight, 600);
    // Content of 342 points and more uses the whole height in the compact class:
    // 16 lines of text (288) + 44 + 16 = 348.
    QStringList lines;
    for (int i = 0; i < 16; ++i)
        lines << "line";
    const AgentLayoutHint tall = AgentLayoutHint::forSession(request("completed", lines.join('\n')));
    EXPECT_TRUE(tall.usesMaxSummaryHeight);
    // The height is above the 348 the content needs, because past the threshold it no longer
    // follows the text.
    EXPECT_EQ(tall.summaryHeight, 366);
    lines.removeLast(); // 270 + 44 + 16 = 330
    const AgentLayoutHint shorter = AgentLayoutHint::forSession(request("completed", lines.join('\n')));
    // One line less brings the content below 342, so the estimate itself becomes the height.
    EXPECT_FALSE(shorter.usesMaxSummaryHeight);
    EXPECT_EQ(shorter.summaryHeight, 330);
}

} // namespace
} // namespace velm
