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
    // The paragraph over and over, cut after its thousandth word.
    std::string text;
    int words = 0;
    for (size_t i = 0; words < 1000; i = (i + 1) % paragraph.size()) {
        const char c = paragraph[i];
        const bool space = c == ' ' || c == '\n';
        if (space && !text.empty() && text.back() != ' ' && text.back() != '\n' && ++words == 1000) {
            break;
        }
        text += c;
    }
    return text + ".\n";
}

} // namespace velmotransform
