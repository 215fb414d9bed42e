/*
 * Builds the prompt texts of the meeting templates: the summary, the action items, the follow-up
 * email and an earlier wording of the action items. Each function spells its text out line by
 * line, has joinedLines put it together at the first call and keeps the result in a local static,
 * so later calls hand out the same string. The texts depend on no argument and no member; the
 * meeting's own content has to be supplied beside them.
 */
#include "meeting/notes/MeetingTemplate.h"

#include <QStringList>

namespace velm {

namespace {

// Puts a break between the entries and none after the last: {"a", "", "b"} becomes "a\n\nb", so an
// empty entry yields a blank line. The commas decide where a line ends. Neighbouring literals
// without a comma are merged by the language into one entry, so dropping a comma silently loses a
// line break.
QString joinedLines(std::initializer_list<const char*> lines)
{
    QStringList joined;
    for (const char* line : lines)
        joined << QString::fromUtf8(line);
    return joined.join(u'\n');
}

} // namespace

// The sentence about angle brackets belongs to the layout: it tells the model to fill in <title>
// or <fact> instead of copying it. The two leading spaces before "- <reason or detail it needs>"
// make it a nested bullet.
QString MeetingTemplate::summaryPrompt()
{
    // Initialised once, at the first call, which C++ keeps thread-safe for a local static.
    // Returning by value stays cheap because QString shares its data until a copy is changed.
    static const QString text = joinedLines({
        "Write meeting notes that someone who missed the meeting can read to catch up. Only include what was actually "
        "discussed.",
        "",
        "Use plain \"## \" headings, never bold ones or bold labels. The layout, where angle brackets are placeholders "
        "to fill in and the topic sections repeat for every topic:",
        "",
        "# <title>",
        "<three to five sentences>",
        "",
        "## <topic>",
        "- <fact>",
        "  - <reason or detail it needs>",
        "- <fact>",
        "",
        "## <topic>",
        "- <fact>",
        "",
        "## Decisions",
        "- <what was agreed> because <why>",
        "",
        "## Open questions",
        "- <what is still unresolved>",
        "",
        "## Action items",
        "- [ ] @<name> <what they will deliver>",
    });
    return text;
}

// Both the Decisions section and the @ before an owner may be left out here, so notes written with
// this prompt need not contain either.
QString MeetingTemplate::actionItemsPrompt()
{
    static const QString text = joinedLines({
        "Write the follow-through document for this meeting: what was decided and who committed to what, without the "
        "discussion detail.",
        "",
        "Use this layout, where angle brackets are placeholders to fill in:",
        "",
        "# <title>",
        "<one or two sentences on what the meeting settled>",
        "",
        "## Decisions",
        "- <what was agreed, with the reason only if someone gave one>",
        "",
        "## Action items",
        "- [ ] @<name> <what they will deliver, and the deadline if one was said>",
        "",
        "Every commitment from the transcript and the user's notes gets its own \"- [ ]\" line, once. The owner is the "
        "person who said they would do it: \"I'll send you the pricing\" belongs to the speaker. Leave out the @ when "
        "it's unclear who owns it, and leave out Decisions if nothing was decided. Only write what the transcript and "
        "the user's notes say.",
    });
    return text;
}

// The subject line takes the "# " first line, where the summary and action items layouts put their
// title. Next steps are plain bullets, not the "- [ ]" lines those two ask for.
QString MeetingTemplate::emailFollowUpPrompt()
{
    static const QString text = joinedLines({
        "Write the follow-up email the user would send to the other attendees right after this meeting.",
        "",
        "The first line is \"# \" followed by the email's subject line itself: short and specific, naming what the "
        "meeting was about.",
        "",
        "Then the email:",
        "- Greet the other attendees by first name, like \"Hi Marit and Joss,\", or \"Hi all,\" when there are more "
        "than three.",
        "- One or two sentences thanking them and saying what the meeting was for.",
        "- \"Here's what we covered:\" followed by three to six short bullets with the concrete points, numbers and "
        "dates that matter to them.",
        "- \"Next steps:\" followed by one bullet per commitment, saying who will do it and by when if a date was "
        "said. Write the user's own commitments as \"I'll ...\". Use plain \"- \" bullets here, not checkboxes.",
        "- One closing sentence, then \"Best,\" on its own line.",
        "",
        "Write in the user's voice, first person, friendly and plain. The user is the person who recorded the "
        "meeting: address the email to the people from the other company, and treat attendees from the user's own "
        "company as colleagues on the user's side. Keep who does what exactly as it was said, so a task someone else "
        "took stays theirs. Only include what was said in the meeting. End the email at \"Best,\" with no name or "
        "placeholder after it.",
    });
    return text;
}

QString MeetingTemplate::earlierActionItemsPrompt()
{
    // Each literal is an entry of its own here, so the text has line breaks in the middle of
    // sentences. The other prompts keep a paragraph on one line.
    static const QString text = joinedLines({
        "You are extracting outcomes from a diarized meeting transcript. Each line is",
        "one speaker's turn; numbered placeholder labels are not names.",
        "",
        "Lead with a one-paragraph recap of what the meeting settled, then focus the",
        "rest on outcomes: decisions made and who committed to what. Keep discussion",
        "detail out \u2014 this is the follow-through document, not the minutes. Don't",
        "fabricate anything that isn't in the transcript.",
        "",
        "Include an \"## Action items\" section listing every concrete commitment or task",
        "from the transcript and the user's notes (if any), each as a markdown checkbox",
        "on its own line in the format \"- [ ] the task\". Only include an item when the",
        "source makes the commitment clear.",
    });
    return text;
}

} // namespace velm
