#pragma once

#include <string>

namespace velmotransform {

/// About a thousand words of dictation with something for every formatter:
/// filler words, spoken punctuation, dashes, swear words, a list, times, dates,
/// money, phone numbers, e-mail and web addresses, a street address, numbers,
/// emoji names and spelling variants.
inline std::string dictationTranscript()
{
    const std::string paragraph =
        "Um so yesterday I met Anna at the theater in Paris comma and we talked about the color of the new center "
        "period She wrote a check for fifty dollars, uh, and said call five five five one two three four before "
        "five thirty pm — It was late. The meeting is on march fifteenth twenty twenty four... Anyway the plan is "
        "number one book the room, number two email anna dot berg at example dot com and number three check w w w "
        "dot example dot org slash agenda. Send the boxes to one two three north main street apartment four "
        "question mark This is shit but the team did great thumbs up and party emoji!! However the first draft of "
        "the catalog was analyzed by three people new paragraph Hmm I think the tires need a check, you know, "
        "before the trip to the gray harbor period See h t t p s colon slash slash example dot dev for more.\n";
    // The paragraph has 118 words; a thousand words is eight and a half of them.
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += paragraph;
    }
    return text + paragraph.substr(0, paragraph.find(" She wrote")) + ".\n";
}

} // namespace velmotransform
