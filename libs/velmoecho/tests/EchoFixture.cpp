/*
 * Builds a synthetic meeting and scores how well a canceller cleans it. Speech from external
 * programs is laid out on a timeline, the far end is convolved with a generated room response, and
 * near-end speech and noise are added to form the capture. The cleaned signal is shifted back by
 * the canceller's latency, so that the scenario's sample positions apply to it unchanged when it
 * is scored. Random parts use fixed seeds, so repeated runs with the same speech get the same room
 * and noise.
 */
#include "EchoFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace velmoecho::fixture {

namespace {

// Mean square over [begin, end), which must lie inside the signal; an empty range gives 0.
double power(const std::vector<float>& signal, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(signal[i]) * double(signal[i]);
    return sum / double(std::max<std::size_t>(1, end - begin));
}

// Takes a ratio of powers, not amplitudes, hence the factor 10. The floor turns a ratio of zero
// into -200 dB instead of minus infinity.
double decibels(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1e-20));
}

// Mixes into what is already there and lengthens the target with silence where the source runs
// past its end.
void addAt(std::vector<float>& target, const std::vector<float>& source, std::size_t at)
{
    if (target.size() < at + source.size())
        target.resize(at + source.size(), 0.0f);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[at + i] += source[i];
}

} // namespace

// Both strings are placed between single quotes in a shell command, so neither may contain one.
std::vector<float> synthesiseSpeech(const std::string& voice, const std::string& text, float peak)
{
    // Voice and text are fixed strings of the tests, never outside input.
    const std::string command = "espeak-ng -v '" + voice + "' -s 165 --stdout '" + text +
                                "' 2>/dev/null | sox -t wav - -t raw -r 16000 -e floating-point -b 32 -c 1 - "
                                "2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::vector<float> samples;
    float buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, sizeof(float), 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + read);
    // The pipeline's status is that of its last command, sox; a speech program that yields no
    // sound is caught by the missing or silent samples below.
    if (pclose(pipe) != 0)
        return {};
    float largest = 0.0f;
    for (float sample : samples)
        largest = std::max(largest, std::abs(sample));
    if (largest <= 0.0f)
        return {};
    for (float& sample : samples)
        sample *= peak / largest;
    return samples;
}

// Builds the direct sound and the tail at their relative strengths first, then scales the whole. A
// path of 10 ms and 150 ms has its direct sound at index 160 and 2400 tail samples after it, 2561
// in all. tailMs must be above zero, because the decay and the tail's scale are found by division.
std::vector<float> impulseResponse(const EchoPath& path)
{
    const std::size_t delay = std::size_t(path.delayMs) * kRate / 1000;
    const std::size_t tail = std::size_t(path.tailMs) * kRate / 1000;
    std::vector<float> response(delay + tail + 1, 0.0f);
    response[delay] = 1.0f;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    // After `tail` samples the envelope has fallen to exp(-ln 1000), a thousandth of the
    // amplitude, which is 60 dB.
    const double decay = std::log(1000.0) / double(tail); // 60 dB over the tail
    double tailEnergy = 0.0;
    std::vector<float> diffuse(tail);
    for (std::size_t n = 0; n < tail; ++n) {
        diffuse[n] = spread(random) * float(std::exp(-decay * double(n + 1)));
        tailEnergy += double(diffuse[n]) * diffuse[n];
    }
    // The diffuse part carries a third of the direct sound's energy.
    const float tailScale = float(std::sqrt(1.0 / 3.0 / tailEnergy));
    for (std::size_t n = 0; n < tail; ++n)
        response[delay + 1 + n] = diffuse[n] * tailScale;
    double energy = 0.0;
    for (float tap : response)
        energy += double(tap) * tap;
    // Before this step the energy is 1 + 1/3. For a gain of 0 dB the scale is therefore the root
    // of 0.75, about 0.87, and the squared taps then sum to 1.
    const float scale = float(std::sqrt(std::pow(10.0, path.gainDb / 10.0) / energy));
    for (float& tap : response)
        tap *= scale;
    return response;
}

Scenario makeScenario(const EchoPath& path)
{
    Scenario scenario;
    const std::vector<float> farEnd = synthesiseSpeech(
        "en+m3",
        "The quarterly figures came in this morning and they look better than we expected. "
        "Sales in the northern region grew by eleven percent, while the costs of shipping stayed flat. "
        "We should talk about the hiring plan next, because two teams asked for more people before the summer. "
        "Please send me your notes by Friday so that I can prepare the board report.",
        0.5f);
    const std::vector<float> nearEnd = synthesiseSpeech(
        "en+f3", "I agree with that, but the budget for travel needs another look before we commit.", 0.35f);
    if (farEnd.empty() || nearEnd.empty())
        return scenario;

    // With 20 s of far-end and 5 s of near-end speech, the near end talks alone from 21 s to 26 s,
    // the far end starts again at 27 s, and the near end joins it from 29 s to 34 s. The pauses
    // keep one part's echo tail out of the next.
    const std::size_t second = kRate;
    const std::size_t farOnlyEnd = farEnd.size();
    const std::size_t nearOnlyBegin = farOnlyEnd + second;
    const std::size_t secondFarBegin = nearOnlyBegin + nearEnd.size() + second;
    const std::size_t doubleTalkBegin = secondFarBegin + 2 * second;

    std::vector<float> render;
    addAt(render, farEnd, 0);
    addAt(render, farEnd, secondFarBegin);
    std::vector<float> near(render.size(), 0.0f);
    addAt(near, nearEnd, nearOnlyBegin);
    addAt(near, nearEnd, doubleTalkBegin);
    // Either signal may be the longer one after mixing. Both are brought to one length because the
    // loops below index them with the same i.
    render.resize(std::max(render.size(), near.size()), 0.0f);
    near.resize(render.size(), 0.0f);

    const std::vector<float> response = impulseResponse(path);
    std::vector<float> capture(render.size(), 0.0f);
    for (std::size_t i = 0; i < render.size(); ++i) {
        // Near the start there are fewer past samples than taps, and this limit keeps i - k from
        // going below zero.
        const std::size_t taps = std::min(response.size(), i + 1);
        float sum = 0.0f;
        for (std::size_t k = 0; k < taps; ++k)
            sum += response[k] * render[i - k];
        capture[i] = sum;
    }
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.001f); // -60 dBFS
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] += near[i] + noise(random);

    // Sentences are told apart by 10 ms frames below -45 dBFS.
    const auto quiet = [&](std::size_t frame) { return decibels(power(render, frame, frame + 160)) < -45.0; };
    // Skips the silence before the first word in whole 10 ms frames.
    std::size_t begin = 0;
    while (begin + 160 <= farOnlyEnd && quiet(begin))
        begin += 160;
    std::size_t end = begin;
    // Counts quiet frames in a row, and any louder frame sets the count back to 0. Twenty of them
    // make 200 ms, and `end` then lies after that pause, not at its start. Without such a pause it
    // stops at the last whole frame of the far end's speech.
    for (std::size_t pause = 0; end + 160 <= farOnlyEnd && pause < 20; end += 160)
        pause = quiet(end) ? pause + 1 : 0;
    scenario.firstSentenceBegin = begin;
    scenario.firstSentenceEnd = end;

    // The moves come last, as the search above still reads render.
    scenario.render = std::move(render);
    scenario.capture = std::move(capture);
    scenario.nearEnd = std::move(near);
    scenario.farOnlyEnd = farOnlyEnd;
    scenario.nearOnlyBegin = nearOnlyBegin;
    scenario.nearOnlyEnd = nearOnlyBegin + nearEnd.size();
    scenario.doubleTalkBegin = doubleTalkBegin;
    scenario.doubleTalkEnd = doubleTalkBegin + nearEnd.size();
    return scenario;
}

// The canceller is used as it comes, so earlier audio would influence the result; chunkSize must
// be above zero or the loop would not advance.
std::vector<float> clean(EchoCanceller& canceller, const Scenario& scenario, std::size_t chunkSize)
{
    std::vector<float> cleaned;
    cleaned.reserve(scenario.capture.size() + canceller.latency());
    // The extra silence pushes the last `latency` samples out of the canceller. Dropping as many
    // from the front afterwards leaves the capture's own length, with sample i of both at the same
    // moment.
    const std::size_t total = scenario.capture.size() + canceller.latency();
    std::vector<float> render = scenario.render;
    std::vector<float> capture = scenario.capture;
    render.resize(total, 0.0f);
    capture.resize(total, 0.0f);
    for (std::size_t begin = 0; begin < total; begin += chunkSize) {
        const std::size_t count = std::min(chunkSize, total - begin);
        const std::vector<float> out =
            canceller.process(std::span(render).subspan(begin, count), std::span(capture).subspan(begin, count));
        cleaned.insert(cleaned.end(), out.begin(), out.end());
    }
    cleaned.erase(cleaned.begin(), cleaned.begin() + std::ptrdiff_t(canceller.latency()));
    return cleaned;
}

// Expects `cleaned` to be realigned already and as long as the capture, because both are read at
// the same positions.
Measures measure(const Scenario& scenario, const std::vector<float>& cleaned)
{
    Measures measures;
    const std::size_t second = kRate;
    // The first 3 s are left out to give the filter time to adapt, and only whole seconds count:
    // 20.4 s of far end gives 17 windows, starting at 3 s to 19 s.
    for (std::size_t begin = 3 * second; begin + second <= scenario.farOnlyEnd; begin += second) {
        const double echo = power(scenario.capture, begin, begin + second);
        // Windows where the far end pauses hold only the noise floor.
        if (decibels(echo) < -45.0)
            continue;
        // Input power over output power, so higher is better: 30 dB means that a thousandth of the
        // power is left.
        measures.farOnlyErleDb.push_back(decibels(echo / power(cleaned, begin, begin + second)));
    }
    measures.nearOnlyChangeDb = decibels(power(cleaned, scenario.nearOnlyBegin, scenario.nearOnlyEnd) /
                                         power(scenario.capture, scenario.nearOnlyBegin, scenario.nearOnlyEnd));
    // The reference is the near end alone, without echo or noise. Echo that remains therefore
    // raises this figure, while suppressed speech lowers it.
    measures.doubleTalkRetentionDb =
        decibels(power(cleaned, scenario.doubleTalkBegin, scenario.doubleTalkEnd) /
                 power(scenario.nearEnd, scenario.doubleTalkBegin, scenario.doubleTalkEnd));
    return measures;
}

// Picks the nearest rank without interpolating: for 17 values, 0.5 gives index 8 and 0.1 gives
// int(1.6 + 0.5) = 2. The vector is taken by value, so sorting leaves the caller's order alone. An
// empty one gives 0, so callers check the count themselves.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace velmoecho::fixture
