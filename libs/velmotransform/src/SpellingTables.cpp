/*
 * Supplies the word tables for converting between British and American spelling. One list of
 * British-to-American pairs, partly derived by rule and partly written out, is the source of the
 * American table; reversed and filtered, it also gives the main British table. Words whose British
 * form depends on their use are kept out of that table and stand in small tables of their own.
 * Each list and table is built on first use and then shared.
 */
#include "SpellingTables.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmotransform {

namespace {

using RawPairs = std::vector<std::pair<std::string, std::string>>;

// British form → American form.
const RawPairs& americanPairs()
{
    // The rules below change a fixed set of words, not whatever has the ending, so each word added
    // to a list must fit the rule of its group.
    static const RawPairs pairs = [] {
        RawPairs out;
        // -our → -or
        for (const char* word :
             {"colour",     "colours",    "coloured", "colouring", "favour",    "favours",    "favourite",
              "favourites", "honour",     "honours",  "honoured",  "honouring", "humour",     "humours",
              "labour",     "labours",    "laboured", "labouring", "neighbour", "neighbours", "neighbourhood",
              "behaviour",  "behaviours", "flavour",  "flavours",  "savour",    "savours",    "vapour",
              "vapours",    "rumour",     "rumours",  "vigour",    "harbour",   "harbours",   "parlour",
              "parlours",   "odour",      "odours",   "glamour",   "armour",    "endeavour",  "endeavours"}) {
            std::string american(word);
            // Drops the u: in "colour" the "our" starts at 3, so the letter at 4 goes and "color"
            // is left. The word must contain "our", because npos + 1 is 0 and the first letter
            // would be erased instead.
            american.erase(american.find("our") + 1, 1);
            out.emplace_back(word, american);
        }
        // -ise, -ised, -ising, -isation → z; -yse → -yze
        for (const char* word :
             {"organise",     "organised",  "organising",  "organisation", "realise",    "realised",    "realising",
              "realisation",  "recognise",  "recognised",  "recognising",  "apologise",  "apologised",  "apologising",
              "criticise",    "criticised", "criticising", "emphasise",    "emphasised", "emphasising", "finalise",
              "finalised",    "finalising", "memorise",    "memorised",    "memorising", "prioritise",  "prioritised",
              "prioritising", "specialise", "specialised", "specialising", "summarise",  "summarised",  "summarising",
              "utilise",      "utilised",   "utilising",   "analyse",      "analysed",   "analysing",   "paralyse",
              "paralysed",    "paralysing", "catalyse",    "catalysed",    "catalysing"}) {
            std::string american(word);
            // Finds the s to be changed. "analysed" has "ys" at 4, so index 5 becomes z and gives
            // "analyzed"; "organised" has no "ys", and its "is" at 5 puts the z at index 6.
            const size_t at =
                american.find("ys") != std::string::npos ? american.find("ys") + 1 : american.rfind("is") + 1;
            american[at] = 'z';
            out.emplace_back(word, american);
        }
        // final -re (also before a final s) → -er
        for (const char* word :
             {"centre", "centres", "metre", "metres", "litre", "litres", "theatre", "theatres", "fibre", "fibres",
              "spectre", "spectres", "sabre", "sabres", "sombre", "lustre", "calibre", "meagre"}) {
            std::string american(word);
            const size_t at = american.rfind("re");
            // Swaps the two letters and leaves a final s in place: "centres" has its "re" at 4 and
            // becomes "centers".
            american.replace(at, 2, "er");
            out.emplace_back(word, american);
        }
        // -ogue → -og
        for (const char* word : {"catalogue", "catalogues", "dialogue", "dialogues", "analogue", "analogues",
                                 "prologue", "epilogue", "monologue"}) {
            std::string american(word);
            // Keeps "og" and removes "ue": in "catalogues" the match starts at 5, the two letters
            // at 7 go, and "catalogs" remains.
            american.erase(american.find("ogue") + 2, 2);
            out.emplace_back(word, american);
        }
        // doubled l → single
        for (const char* word : {"travelled", "travelling", "traveller", "cancelled", "cancelling", "modelled",
                                 "modelling", "labelled", "labelling", "fuelled", "fuelling", "jewelled", "councillor",
                                 "councillors", "counsellor", "counsellors"}) {
            std::string american(word);
            // Removes the first l of the pair, so "travelled" becomes "traveled".
            american.erase(american.find("ll"), 1);
            out.emplace_back(word, american);
        }
        // Forms that no rule above covers. "centred" is one: the rule for -re would turn it into
        // "centerd".
        const RawPairs singles = {
            {"centred", "centered"},
            {"grey", "gray"},
            {"greys", "grays"},
            {"tyre", "tire"},
            {"tyres", "tires"},
            {"cheque", "check"},
            {"cheques", "checks"},
            {"programme", "program"},
            {"programmes", "programs"},
            {"defence", "defense"},
            {"offence", "offense"},
            {"licence", "license"},
            {"licences", "licenses"},
            {"practise", "practice"},
            {"aluminium", "aluminum"},
            {"jewellery", "jewelry"},
            {"maths", "math"},
            {"whilst", "while"},
            {"amongst", "among"},
            {"towards", "toward"},
            {"forwards", "forward"},
            {"backwards", "backward"},
            {"afterwards", "afterward"},
            {"plough", "plow"},
            {"ploughs", "plows"},
            {"draught", "draft"},
            {"draughts", "drafts"},
            {"mould", "mold"},
            {"moulds", "molds"},
            {"smoulder", "smolder"},
            {"storey", "story"},
            {"storeys", "stories"},
            {"kerb", "curb"},
            {"kerbs", "curbs"},
            {"pyjamas", "pajamas"},
            {"skilful", "skillful"},
            {"fulfil", "fulfill"},
            {"enrol", "enroll"},
            {"enrols", "enrolls"},
            {"enrolment", "enrollment"},
            {"sceptical", "skeptical"},
        };
        out.insert(out.end(), singles.begin(), singles.end());
        return out;
    }();
    return pairs;
}

// British forms that the reversed table leaves out: either the American word
// keeps its own meaning in Britain (program, story, toward) or the choice needs
// the tagger.
const std::set<std::string>& britishExceptions()
{
    // Holds the British side of the pairs, since britishPairs looks up that side. An American word
    // entered here would have no effect.
    static const std::set<std::string> words = {"tyre",       "tyres",    "cheque",   "cheques",   "programme",
                                                "programmes", "licence",  "licences", "practise",  "whilst",
                                                "amongst",    "towards",  "forwards", "backwards", "afterwards",
                                                "draught",    "draughts", "storey",   "storeys"};
    return words;
}

// American words with further meanings that keep their American form unless the
// context makes the British sense certain (a kerb, a unit of length).
const std::set<std::string>& contextualBritishForms()
{
    // Looked up by the British side as well. These words are missing from british() and come back
    // through britishNouns().
    static const std::set<std::string> words = {"kerb", "kerbs", "metre", "metres"};
    return words;
}

const RawPairs& britishPairs()
{
    // Turns each remaining pair round: "colour" → "color" yields "color" → "colour". "tyre" →
    // "tire" is dropped, so the main British table leaves "tire" alone. A new American pair
    // therefore also works in the other direction unless its British form is added to one of the
    // two sets above.
    static const RawPairs pairs = [] {
        RawPairs out;
        for (const auto& [british, american] : americanPairs()) {
            if (britishExceptions().count(british) == 0 && contextualBritishForms().count(british) == 0) {
                out.emplace_back(american, british);
            }
        }
        return out;
    }();
    return pairs;
}

WordTable::Pairs converted(const RawPairs& pairs)
{
    // Converts both sides from UTF-8 and keeps the order of the pairs.
    WordTable::Pairs out;
    out.reserve(pairs.size());
    for (const auto& [from, to] : pairs) {
        out.emplace_back(fromUtf8(from), fromUtf8(to));
    }
    return out;
}

} // namespace

const WordTable& SpellingTables::american()
{
    // Holds the complete list, including the pairs that are one-way only, such as "whilst" →
    // "while".
    static const WordTable table(converted(americanPairs()));
    return table;
}

const WordTable& SpellingTables::british()
{
    // Leaves out the ambiguous words, so a caller that wants "cheque", "practise" or "licence" has
    // to consult the three tables below.
    static const WordTable table(converted(britishPairs()));
    return table;
}

const WordTable& SpellingTables::britishNouns()
{
    // Each British form here is held back from british() by one of the two sets. A word added here
    // should be held back there too, or the main table would convert it regardless of its use.
    static const WordTable table(converted({{"check", "cheque"},
                                            {"checks", "cheques"},
                                            {"tire", "tyre"},
                                            {"tires", "tyres"},
                                            {"draft", "draught"},
                                            {"drafts", "draughts"},
                                            {"curb", "kerb"},
                                            {"curbs", "kerbs"},
                                            {"meter", "metre"},
                                            {"meters", "metres"}}));
    return table;
}

const WordTable& SpellingTables::britishVerbs()
{
    // Written out by hand: the American list has only "practise", so the forms in -ed and -ing
    // can't be derived from it.
    static const WordTable table(
        converted({{"practice", "practise"}, {"practiced", "practised"}, {"practicing", "practising"}}));
    return table;
}

const WordTable& SpellingTables::britishLicence()
{
    // Kept apart from the nouns and verbs above, so a caller can decide on this word separately.
    static const WordTable table(converted({{"license", "licence"}, {"licenses", "licences"}}));
    return table;
}

size_t SpellingTables::americanPairCount()
{
    // Counts the pairs of the source list, not the entries of the finished table.
    return americanPairs().size();
}

size_t SpellingTables::britishPairCount()
{
    // This is 23 less than the American count: 19 exceptions and 4 contextual forms are filtered
    // out. The pairs of the three small British tables are not included.
    return britishPairs().size();
}

} // namespace velmotransform
