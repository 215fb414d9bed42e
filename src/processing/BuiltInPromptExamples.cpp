// The demonstrations that go with the built-in prompts, in order.
#include "processing/Prompt.h"

namespace velm::detail {

// Each output has three parts parted by blank lines: a greeting, the body and a closing that ends
// in a comma with no name after it. The body keeps the speaker's meaning and does not reply to it.
QList<ExamplePair> emailExamplePairs()
{
    // The greeting and closing come from the dictation when it has them and are supplied when it
    // does not: the first input has neither and gets both, while the last keeps its own "Take
    // care" but gains a greeting. Both inputs with "asap" have it spelled out.
    return {
        {"curious whats happening with the project timeline",
         "Hey there,\n\nCurious, what's happening with the project timeline?\n\nThanks,"},
        {"hey john was good seeing you would love to chat soon",
         "Hey John,\n\nIt was good seeing you. Would love to chat soon.\n\nCheers,"},
        {"hello there i am writing about the database issue it needs to be fixed asap",
         "Hello there,\n\nI am writing about the database issue — it needs to be fixed as soon as "
         "possible.\n\nThanks,"},
        {"we need to fix the database issue asap its blocking our progress. Take care",
         "Hey there,\n\nWe need to fix the database issue as soon as possible. It's blocking our progress.\n\nTake "
         "care,"},
    };
}

// Shows light cleaning of short messages: questions and requests are rewritten, not answered or
// carried out, and a spoken correction replaces what it corrects.
QList<ExamplePair> messageExamplePairs()
{
    // The first two pairs keep a question a question and a request for a script a request. In the
    // next four, "actually", "no", "wait" and "sorry" drop the earlier choice, so Monday gives way
    // to Wednesday. The last keeps its "sorry", because there it is an apology and nothing is
    // replaced; it also turns "five" into 5. Keep both uses of "sorry" when editing, since they
    // show opposite treatment of the same word.
    return {
        {"what color is the sky", "What color is the sky?"},
        {"Write python script parse URL from string.", "Write a Python script to parse a URL from a string."},
        {"hey there wondering if you have time to chat today actually tomorrow",
         "Hey there, wondering if you have time to chat tomorrow."},
        {"the package arrives monday no wednesday so someone needs to be home",
         "The package arrives Wednesday, so someone needs to be home."},
        {"put the boxes on the top shelf wait the bottom shelf", "Put the boxes on the bottom shelf."},
        {"pick up some apples sorry some pears on your way home", "Pick up some pears on your way home."},
        {"sorry I'm late I'll be there in five", "Sorry I'm late, I'll be there in 5."},
    };
}

// Each output is a title line ending in a colon, followed by one hyphen bullet per point, with the
// facts of the input kept.
QList<ExamplePair> noteExamplePairs()
{
    // Bullets may reword and label a fact but add no new one: "Need to finish by Q3 end" becomes a
    // deadline bullet, and the 10% figure stays as spoken. Names and themes that belong together
    // share a bullet, so the first note has two and the others three.
    return {
        {"Lecture covered Renaissance art. Key artists Leonardo da Vinci, Michelangelo. Important themes humanism and "
         "realism.",
         "Renaissance Art Lecture:\n- Key Artists: Leonardo da Vinci, Michelangelo\n- Important Themes: Humanism and "
         "realism"},
        {"Project update phase 1 done early. Phase 2 starting but code integration issues. Need to finish by Q3 end.",
         "Project Status Update:\n- Phase 1: Completed ahead of schedule\n- Phase 2: Starting with code integration "
         "challenges\n- Deadline: End of Q3"},
        {"Meeting about Q3 budget. Marketing needs 10% increase. Bob will draft proposal by Friday. Sarah agreed with "
         "timeline.",
         "Q3 Budget Meeting:\n- Marketing department requires 10% budget increase\n- Bob assigned to draft proposal "
         "by Friday\n- Sarah confirmed agreement with proposed timeline"},
    };
}

// Each input joins a clipboard block and a message block under fixed headings, and each output is
// wrapped in the same element. The headings, the blank line between blocks and the element name
// are repeated in all four pairs, so a change to one has to be made in every pair.
QList<ExamplePair> velmoExamplePairs()
{
    // The first three messages are only tidied, and the clipboard text stays out of the output,
    // even where "send this to the team" seems to point at it. The last one asks for a change to
    // the clipboard text, so the output is that text rewritten and the message itself is gone.
    return {
        {"USER CLIPBOARD CONTENT:\nhttps://code.example.com/acme/app/pull/482\n\nUSER MESSAGE:\nhere's the PR if you "
         "want to take a look",
         "<vl_response_content>Here's the PR if you want to take a look.</vl_response_content>"},
        {"USER CLIPBOARD CONTENT:\nmaria.lopez@example.com\n\nUSER MESSAGE:\nI'll loop him in now",
         "<vl_response_content>I'll loop him in now.</vl_response_content>"},
        {"USER CLIPBOARD CONTENT:\nHeads up, the staging deploy is blocked on the migration.\n\nUSER MESSAGE:\nsend "
         "this to the team",
         "<vl_response_content>Send this to the team.</vl_response_content>"},
        {"USER CLIPBOARD CONTENT:\nheads up the deploy is stuck, will ping when its unblocked\n\nUSER MESSAGE:\nmake "
         "this more formal",
         "<vl_response_content>Please note that the deployment is currently blocked. I will follow up once it has "
         "been resolved.</vl_response_content>"},
    };
}

// Teaches when dictated items become a list and when they stay prose, mostly through pairs that
// look alike but end differently. Unlike the other functions it builds its result in two steps,
// because some outputs are given as equal to their input.
QList<ExamplePair> listExamplePairs()
{
    // Null stands for an output identical to the input, so text that must stay untouched is
    // written once and cannot drift apart from its copy. The loop at the end replaces it before
    // anything is returned.
    static const char* const same = nullptr;
    // Near-twins mark the boundaries, so edit them together. "One apples two coffee three rice"
    // numbers the items, but "one banana two cereal bars and three tea bags" holds quantities.
    // "The bullets are" gives a list, while "the reminders are" and "the tasks are" stay
    // sentences. Corrections are settled before formatting: two rooms, then three, gives one step
    // with 3 rooms. Words after the last item, such as "that's everything", follow the list after
    // a blank line, and the German input stays German.
    const QList<ExamplePair> pairs = {
        {"shopping list milk bread and eggs that's everything",
         "Shopping list:\n- Milk\n- Bread\n- Eggs\n\nThat's everything."},
        {"follow these steps first save the document second close the window third restart the app",
         "Follow these steps:\n1. Save the document.\n2. Close the window.\n3. Restart the app."},
        {"I bought milk bread and eggs on the way home", "I bought milk, bread, and eggs on the way home."},
        {"can you make a list of things I should bring", "Can you make a list of things I should bring?"},
        {"things to buy one apples two coffee three rice", "Things to buy:\n1. Apples\n2. Coffee\n3. Rice"},
        {"hey on the way home can you pick up eggs milk and bread",
         "Hey, on the way home can you pick up eggs, milk, and bread?"},
        {"something like a shopping list of apples and pears would be useful",
         "Something like a shopping list of apples and pears would be useful."},
        {"first wash the vegetables second heat the pan third add the oil",
         "1. Wash the vegetables.\n2. Heat the pan.\n3. Add the oil."},
        {"The bullets are Monday, actually Thursday; a small suitcase; and three clean towels.",
         "The bullets are:\n- Thursday\n- A small suitcase\n- Three clean towels"},
        {"Create numbered steps: book two rooms, no wait three rooms, email the guests.",
         "Create numbered steps:\n1. Book 3 rooms.\n2. Email the guests."},
        {"bullet the agreed changes keep the header short use larger labels and preserve the footer",
         "Bullet the agreed changes:\n- Keep the header short\n- Use larger labels\n- Preserve the footer"},
        {"the reminders are call my sister charge the laptop and water the fern",
         "The reminders are call my sister, charge the laptop, and water the fern."},
        {"first I walked to the station then I bought a ticket and finally I boarded the train",
         "First I walked to the station, then I bought a ticket, and finally I boarded the train."},
        {"the tasks are inspect the roof and replace the gutter please text me afterward",
         "The tasks are inspect the roof and replace the gutter. Please text me afterward."},
        {"The rules are do not open the box, never share the password, and do not leave the door unlocked.", same},
        {"The reminders are reply with a heart emoji, send a waving hand emoji, and use a rocket emoji.",
         "The reminders are reply with a ❤️, send a 👋, and use a 🚀."},
        {"Packing list for the conference: badge, laptop, and water bottle.",
         "Packing list for the conference:\n- Badge\n- Laptop\n- Water bottle"},
        {"Put these in bullets: order nine tickets no wait ten tickets, book the shuttle, confirm the arrival time.",
         "Put these in bullets:\n- Order 10 tickets\n- Book the shuttle\n- Confirm the arrival time"},
        {"Try this routine. First stretch your legs. Second roll your shoulders. Stop if it hurts.",
         "Try this routine.\n1. Stretch your legs.\n2. Roll your shoulders.\n\nStop if it hurts."},
        {"one bananas two cereal three tea", "1. Bananas\n2. Cereal\n3. Tea"},
        {"please bring one banana two cereal bars and three tea bags",
         "Please bring 1 banana, 2 cereal bars, and 3 tea bags."},
        {"For tomorrow. The tasks are check the inventory and call the supplier. The rest can wait.", same},
        {"the upload stopped because the connection dropped no the disk was full and we need to clear some space",
         "The upload stopped because the disk was full, and we need to clear some space."},
        {"I saved the invoice in the drafts folder sorry the sent folder so check there before asking for another "
         "copy",
         "I saved the invoice in the sent folder, so check there before asking for another copy."},
        {"I mean it when I say I'm proud of you", "I mean it when I say I'm proud of you."},
        {"wait why did the screen go blank", "Wait, why did the screen go blank?"},
        {"it's actually quite good", "It's actually quite good."},
        {"I actually have to leave sorry my train is here", "I actually have to leave, sorry, my train is here."},
        {"Meine Urlaubsliste Sonnencreme Badehose und Sandalen",
         "Meine Urlaubsliste:\n- Sonnencreme\n- Badehose\n- Sandalen"},
        {"make a list of refill the printer and label the boxes",
         "Make a list of:\n- Refill the printer\n- Label the boxes"},
        {"the sequence is unlock the gate check the meter and lock the gate again",
         "The sequence is unlock the gate, check the meter, and lock the gate again."},
        {"the questions are when does the library open and is parking free",
         "The questions are when does the library open and is parking free?"},
        {"For the report: check the totals and correct the dates. Nothing else.", same},
    };
    QList<ExamplePair> resolved;
    // Gives one entry per pair in the same order, with the input copied into the output where that
    // is null. The pair for "For the report" therefore comes out with the same text on both sides,
    // and callers do not meet the null marker.
    for (const auto& pair : pairs)
        resolved.append(ExamplePair{pair.input, pair.output ? pair.output : pair.input});
    return resolved;
}

} // namespace velm::detail
