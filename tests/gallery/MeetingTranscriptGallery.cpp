/*
 * Draws the transcript list and the speaker labeller in fixed states and passes each to the shoot
 * callback under a group name and a state name. Small builders make the sample segments and a
 * shown view, and the scenes then run one after the other, each in its own scope, so its widgets
 * are gone before the next scene starts. All scenes share one replaced motion clock that moves
 * only where the code adds to it, which catches an animation at a chosen moment. The live input
 * also carries over: the chunk scene leaves it with four revealed segments, and later scenes copy
 * that.
 */
#include "MeetingTranscriptGallery.h"

#include "ViewGallery.h"

#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"
#include "ui/meeting/transcript/TranscriptBlockMenuStyle.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/motion/MotionClock.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>

#include <memory>

namespace velm::gallery {

namespace {

// The speaker index counts from zero, so index 1 without a name becomes "Speaker 2". A negative
// index keeps the name as given, even empty, and leaves the colour at its default.
MeetingTranscriptSegment transcriptBlock(qint64 id, double start, const QString& text, qint64 speaker,
                                         const QString& name = {})
{
    MeetingTranscriptSegment segment;
    segment.id = id;
    segment.start = start;
    segment.text = text;
    segment.speaker.index = speaker;
    segment.speaker.name = name.isEmpty() && speaker >= 0 ? QStringLiteral("Speaker %1").arg(speaker + 1) : name;
    if (speaker >= 0)
        segment.speaker.colorIndex = int(speaker);
    return segment;
}

// Speakers 0, 1, 2 and 0 talk in turn, the second one unnamed. Scenes rely on these texts and
// times: "review" occurs in the second block only, "budget" in none, and second 25 falls in the
// block from 19 to 31.
std::vector<MeetingTranscriptSegment> meeting()
{
    return {
        transcriptBlock(1, 4,
                        QStringLiteral("Thanks for joining. Let's go through the release plan first and then the open "
                                       "questions from last week."),
                        0, QStringLiteral("Ada")),
        transcriptBlock(2, 19,
                        QStringLiteral("The build is green since Tuesday. Two fixes are still waiting for review."), 1),
        transcriptBlock(3, 31, QStringLiteral("I can take one of them today, the other one needs Lin."), 2,
                        QStringLiteral("Grace")),
        transcriptBlock(4, 42, QStringLiteral("Then we ship on Thursday if nothing else comes up."), 0,
                        QStringLiteral("Ada")),
    };
}

// The view is sized, shown and allowed to animate before it gets its input, so the input reaches a
// visible view and its motion runs on the replaced clock.
std::unique_ptr<TranscriptView> transcript(ColorScheme scheme, const TranscriptViewInput& input)
{
    auto view = std::make_unique<TranscriptView>();
    view->setPalette(paletteFor(scheme));
    view->setAutoFillBackground(true);
    view->viewport()->setAutoFillBackground(true);
    view->setReduceMotion(false);
    view->resize(440, 420);
    view->show();
    view->setInput(input);
    return view;
}

} // namespace

void shootMeetingTranscript(const ShootFunction& shoot, ColorScheme scheme)
{
    double clock = 500;
    // The lambda refers to the local clock, so it must not outlive this function. The guard is
    // declared after the clock and therefore runs before the clock goes away, also on an early
    // exit.
    setMotionClockForTesting([&clock] { return clock; });
    const auto restoreClock = qScopeGuard([] { setMotionClockForTesting({}); });

    TranscriptViewInput live;
    live.phase = MeetingPhase::recording;
    live.isLive = true;
    live.duration = 60;
    {
        auto view = transcript(scheme, live);
        shoot("meeting-transcript", "listening", *view);
    }
    {
        // Chunked: the newest block rises in and its text fades in.
        live.segments = meeting();
        // The view first knows three blocks. The second input brings the fourth, and that
        // difference is what makes a block enter.
        live.segments.pop_back();
        live.revealedSegments = 3;
        auto view = transcript(scheme, live);
        clock += 1;
        live.segments = meeting();
        live.revealedSegments = 4;
        view->setInput(live);
        // The fourth block arrived at 501, so this shot shows it 0.09 seconds into its entrance.
        clock += 0.09;
        shoot("meeting-transcript", "live-chunk-entering", *view);
    }
    {
        // Realtime: the draft types its new words in.
        TranscriptViewInput realtime = live;
        realtime.usesRealtimeTranscription = true;
        realtime.segments = meeting();
        // The last block keeps its id and only its text grows, so the second input extends a known
        // block instead of adding one.
        realtime.segments.back().text = QStringLiteral("Then we ship");
        auto view = transcript(scheme, realtime);
        realtime.segments.back().text = QStringLiteral("Then we ship on Thursday if nothing else comes up.");
        view->setInput(realtime);
        clock += 0.016 + 0.3;
        shoot("meeting-transcript", "live-reveal", *view);
        clock += 2;
    }

    TranscriptViewInput review;
    review.phase = MeetingPhase::review;
    review.duration = 60;
    review.segments = meeting();
    review.isPlaying = true;
    review.playhead = 25;
    {
        auto view = transcript(scheme, review);
        shoot("meeting-transcript", "review-playing", *view);
    }
    // Copies taken from here on are paused, with the playhead still at 25.
    review.isPlaying = false;
    {
        TranscriptViewInput search = review;
        search.searchOpen = true;
        search.searchText = QStringLiteral("review");
        auto view = transcript(scheme, search);
        shoot("meeting-transcript", "search-results", *view);
        // The same view takes the new search text with the search still open, going from one
        // matching block to none.
        search.searchText = QStringLiteral("budget");
        view->setInput(search);
        shoot("meeting-transcript", "search-none", *view);
    }
    {
        auto view = transcript(scheme, review);
        QMenu menu;
        menu.setPalette(paletteFor(scheme));
        TranscriptBlockMenuStyle::apply(menu);
        view->fillBlockMenu(menu, 2);
        // The menu is never popped up, so nothing else gives it its size. The hint depends on the
        // style and the items, so both come first.
        menu.resize(menu.sizeHint());
        shoot("meeting-transcript", "block-menu", menu);
        // An item under the pointer, the heading above it left alone.
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                // Marks the item as active without a real pointer. Headings made as menu sections
                // count as separators and are passed over.
                menu.setActiveAction(action);
                break;
            }
        }
        shoot("meeting-transcript", "block-menu-hover", menu);
        view->beginRename(2);
        shoot("meeting-transcript", "naming-field", *view);
    }
    {
        TranscriptViewInput identifying = live;
        identifying.segments = meeting();
        identifying.revealedSegments = 4;
        for (MeetingTranscriptSegment& segment : identifying.segments) {
            // A fresh Speaker drops the sample's name and colour, so all four blocks share index 0
            // and the placeholder name.
            segment.speaker = Speaker{};
            segment.speaker.index = 0;
            segment.speaker.name = QStringLiteral("Identifying speakers");
        }
        auto view = transcript(scheme, identifying);
        clock += 2;
        shoot("meeting-transcript", "identifying", *view);
    }
    {
        // A Linux meeting: no speaker labelling, every block "Speaker".
        TranscriptViewInput unattributed = review;
        for (MeetingTranscriptSegment& segment : unattributed.segments) {
            // Unlike in the identifying scene, the index stays at its default here.
            segment.speaker = Speaker{};
            segment.speaker.name = QStringLiteral("Speaker");
        }
        auto view = transcript(scheme, unattributed);
        shoot("meeting-transcript", "unattributed", *view);
    }
    {
        // The labeller in review with one excerpt playing, and while the
        // meeting still records (nothing playable).
        SpeakerLabellerInput cards;
        cards.phase = MeetingPhase::review;
        cards.duration = 60;
        cards.segments = meeting();
        // The excerpt is the second block, from its start to the start of the third, and the
        // playhead is 3 seconds into it.
        cards.sampleRange = std::make_pair(19.0, 31.0);
        cards.samplePlayhead = 22;
        MeetingSpeakerLabeller labeller;
        labeller.setPalette(paletteFor(scheme));
        labeller.setAutoFillBackground(true);
        labeller.resize(440, 420);
        labeller.show();
        labeller.setInput(cards);
        shoot("meeting-speaker-labeller", "playing", labeller);
        cards.phase = MeetingPhase::recording;
        // Both optionals are cleared together, so no playhead stays behind without its excerpt.
        // The same labeller takes this over the playing state.
        cards.sampleRange.reset();
        cards.samplePlayhead.reset();
        labeller.setInput(cards);
        shoot("meeting-speaker-labeller", "not-playable", labeller);
    }
    {
        // A meeting of many speakers, read halfway down: the cards in view
        // are built as they scroll in, and the list scrolls.
        SpeakerLabellerInput many;
        many.phase = MeetingPhase::review;
        many.duration = 600;
        const std::vector<MeetingTranscriptSegment> lines = meeting();
        // Twelve speakers get one block each, 40 seconds apart, the last at 440 and so within the
        // 600 seconds. The four sample texts repeat: the sixth block takes the second text.
        for (int i = 0; i < 12; ++i)
            many.segments.push_back(transcriptBlock(i + 1, 40.0 * i, lines[size_t(i) % lines.size()].text, i,
                                                    QStringLiteral("Guest %1").arg(i + 1)));
        MeetingSpeakerLabeller labeller;
        labeller.setPalette(paletteFor(scheme));
        labeller.setAutoFillBackground(true);
        labeller.resize(440, 420);
        labeller.show();
        labeller.setInput(many);
        // The bar is moved after the input, when there are cards to scroll. Without a scroll area
        // the shot is taken unscrolled.
        if (auto* scroll = labeller.findChild<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        shoot("meeting-speaker-labeller", "many-scrolled", labeller);
    }
}

} // namespace velm::gallery
