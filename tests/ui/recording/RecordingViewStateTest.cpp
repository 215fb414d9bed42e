/*
 * Checks chooseRecordingViewState, which turns one set of inputs into the display to show, against
 * a table of cases. Several inputs can ask for different displays at once, so many rows combine
 * two of them to pin down which one wins. The helper in() fills the inputs a row leaves out with
 * neutral values, so a row spells out little beyond what it is about.
 */
#include "ui/recording/RecordingViewState.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

using S = RecordingState;
using D = RecordingDisplayRequest;
using P = RealtimePhase;
using V = RecordingViewState;

struct DisplayCase {
    const char* name;
    RecordingViewInputs inputs;
    V expected;
};

// The parameters run from most to least often used, while the braces follow the member order of
// RecordingViewInputs. Three of the values are plain bools, so a swapped pair would still compile
// and quietly test another case. A row that needs a later argument passes {} for the request,
// which is an empty optional just like nullopt.
RecordingViewInputs in(S state, bool realtime = false, std::optional<D> request = std::nullopt, P phase = P::inactive,
                       bool fromFile = false, bool modeSwitch = false)
{
    return {modeSwitch, request, realtime, state, phase, fromFile};
}

} // namespace

TEST(RecordingViewStateTest, TheFirstRuleThatHoldsChoosesTheDisplay)
{
    // The phase can outweigh the state: ready with realtime on and an inactive phase gives ready,
    // but ready with a completed phase gives realtime. A file takes that away: complete, realtime
    // on, phase completed and fromFile true gives print.
    const DisplayCase cases[] = {
        {"ready", in(S::ready), V::ready},
        {"initializing", in(S::initializing), V::wave},
        {"recording", in(S::recording), V::wave},
        {"processing", in(S::processing), V::wave},
        {"printing", in(S::printing), V::print},
        {"complete", in(S::complete), V::print},
        {"result text request changes nothing", in(S::complete, false, D::resultText), V::print},
        {"mode switch request alone changes nothing", in(S::ready, false, D::modeSwitch), V::ready},
        {"switcher over recording", in(S::recording, false, {}, P::inactive, false, true), V::modeSwitch},
        {"switcher over realtime", in(S::recording, true, {}, P::inactive, false, true), V::modeSwitch},
        {"switcher over cancel guard", in(S::recording, false, D::cancelRecording, P::inactive, false, true),
         V::modeSwitch},
        {"cancel guard over realtime", in(S::recording, true, D::cancelRecording), V::cancel},
        {"agent reply", in(S::recording, true, D::agentPendingSend), V::agentPendingSend},
        {"cancel before agent", in(S::ready, false, D::cancelRecording), V::cancel},
        {"realtime initializing", in(S::initializing, true), V::realtime},
        {"realtime recording", in(S::recording, true), V::realtime},
        {"realtime processing", in(S::processing, true), V::realtime},
        {"realtime processing of a file", in(S::processing, true, {}, P::inactive, true), V::wave},
        {"realtime recording of a file still streams", in(S::recording, true, {}, P::inactive, true), V::realtime},
        {"realtime ready", in(S::ready, true), V::ready},
        {"realtime printing without text", in(S::printing, true), V::print},
        {"finalizing stays realtime", in(S::printing, true, {}, P::finalizing), V::realtime},
        {"completed stays realtime", in(S::complete, false, {}, P::completed), V::realtime},
        {"completed after a file", in(S::complete, true, {}, P::completed, true), V::print},
        {"completed but ready again", in(S::ready, true, {}, P::completed), V::realtime},
    };
    // The case name is streamed because the loop shares one expectation, and a failure would
    // otherwise not tell which row broke.
    for (const DisplayCase& c : cases)
        EXPECT_EQ(chooseRecordingViewState(c.inputs), c.expected) << c.name;
}
