/*
 * Makes the sound of a scripted meeting and finds its sentences again in recorded audio.
 * MeetingScript turns fixed texts into noise-like waveforms, repeatable from their seeds, and
 * mixes them into a microphone track, with the remote voice as an echo, and a speaker track in WAV
 * form. SentenceRecogniser cuts the same waveforms into quarters and slides them over an upload by
 * Fourier correlation. Quarters that fit together become candidate sentences, and the best that do
 * not overlap are returned in time order. Both halves rely on the samples kept in the script's
 * sentences.
 */
#include "MeetingVoices.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace velm::test {

namespace {

// Every word occurs once in the whole script, so a sentence found twice or
// merged into another shows in the text.
const char* const kTexts[] = {
    "Amber falcons circle quietly.",      "Budget review moves to Thursday.",
    "Copper kettles whistle loudly.",     "Design sketches arrive tomorrow.",
    "Eleven lanterns glow outside.",      "Finance wants revised forecasts.",
    "Granite bridges span rivers.",       "Hiring freeze ends soon.",
    "Indigo meadows bloom early.",        "Jasmine zephyrine ballots counted.",
    "Kestrel wings cut northward.",       "Launch checklist needs signatures.",
    "Marble fountains sparkle brightly.", "Nightly builds pass again.",
    "Orchard pears ripen slowly.",        "Pricing memo goes out.",
    "Quartz pebbles line pathways.",      "Roadmap slides look polished.",
};

// Matching runs on a quarter of the samples to save work: audio at 16000 samples a second is
// compared at 4000.
constexpr int kDownsample = 4;

/// One sentence: six to eight syllables of breathy sound, noise shaped by a
/// glottal buzz and a low-pass, so that no two sentences look alike.
std::vector<float> synthesiseSentence(uint32_t seed, double pitchHz)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int rate = MeetingScript::kRate;
    std::vector<float> samples;
    const int syllables = 6 + int(random() % 3);
    double phase = 0;
    double lowPassed = 0;
    for (int s = 0; s < syllables; ++s) {
        // A syllable lasts 0.12 to 0.24 seconds and is followed by 0.03 to 0.07 seconds of
        // silence, also after the last one.
        const int length = int(rate * (0.12 + 0.12 * unit(random)));
        const int gap = int(rate * (0.03 + 0.04 * unit(random)));
        // The pitch glides between two values, each 0.8 to 1.3 times the voice's own: for 120 Hz,
        // between 96 and 156 Hz.
        const double startHz = pitchHz * (0.8 + 0.5 * unit(random));
        const double endHz = pitchHz * (0.8 + 0.5 * unit(random));
        const double loudness = 0.5 + 0.5 * unit(random);
        const double smoothing = 0.2 + 0.5 * unit(random); // the syllable's own colour
        for (int i = 0; i < length; ++i) {
            const double t = double(i) / length;
            // The phase is summed step by step and not computed from the time, so the gliding
            // pitch makes no jumps.
            phase += 2 * std::numbers::pi * (startHz + (endHz - startHz) * t) / rate;
            const double buzz = 0.6 + 0.4 * std::sin(phase);
            // A one-pole low-pass: each step moves part of the way towards new noise. A smoothing
            // near 0.2 sounds dull, near 0.7 brighter.
            lowPassed += smoothing * (noise(random) - lowPassed);
            // Rises from zero and falls back towards it, so a syllable joins the silence around it
            // without a click.
            const double envelope = std::sin(std::numbers::pi * t);
            samples.push_back(float(0.3 * loudness * envelope * buzz * lowPassed));
        }
        samples.insert(samples.end(), size_t(gap), 0.0f);
    }
    return samples;
}

// Averages groups of four samples, which also softens the high frequencies that dropping samples
// would fold back. An incomplete last group is left out: 10 samples give 2 values.
std::vector<double> downsampled(const std::vector<float>& samples)
{
    std::vector<double> out(samples.size() / kDownsample);
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < kDownsample; ++k)
            sum += samples[i * kDownsample + size_t(k)];
        out[i] = sum / kDownsample;
    }
    return out;
}

// For example 5 gives 8, 8 stays 8, and 0 gives 1.
size_t powerOfTwoAtLeast(size_t value)
{
    size_t size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

void addInto(std::vector<double>& track, const std::vector<float>& samples, double startSeconds, double gain)
{
    const auto offset = qint64(std::llround(startSeconds * MeetingScript::kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples that fall before or after the track are dropped, so a sentence may be cut by
        // either end. The rest are added, so overlapping voices mix.
        const qint64 at = offset + qint64(i);
        if (at >= 0 && at < qint64(track.size()))
            track[size_t(at)] += gain * samples[i];
    }
}

int16_t toPcm(double value)
{
    // Too loud a mix is clipped and does not wrap round: 1.5 becomes 32767. The L suffixes match
    // the long from std::lround, as std::clamp needs a single type.
    return int16_t(std::clamp(std::lround(value * 32767.0), -32768L, 32767L));
}

} // namespace

// An in-place radix-2 transform. The number of values must be a power of two; powerOfTwoAtLeast()
// provides that for the recogniser.
void fourierTransform(std::vector<std::complex<double>>& values, bool inverse)
{
    const size_t n = values.size();
    // Puts the values in bit-reversed order, which the passes below need. j counts with its bits
    // mirrored: with n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair
    // from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    // Each pass joins neighbouring transforms of half the length into one of the full length,
    // doubling from 2 up to n.
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2 * std::numbers::pi / double(length) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = values[i + k];
                const std::complex<double> v = values[i + k + length / 2] * w;
                values[i + k] = u + v;
                values[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
    // Dividing by n makes the inverse undo the forward transform exactly, apart from rounding; the
    // recogniser's scores rely on this scale.
    if (inverse) {
        for (auto& value : values)
            value /= double(n);
    }
}

MeetingScript MeetingScript::alternating(int count, double firstStartSeconds, double periodSeconds)
{
    MeetingScript script;
    const int available = int(std::size(kTexts));
    // A count above the number of texts is cut to it, so no sentence is used twice. With a first
    // start of 2 and a period of 5 seconds, sentence 3 starts at 17.
    for (int i = 0; i < std::min(count, available); ++i) {
        MeetingSentence sentence;
        sentence.voice = i % 2 == 0 ? MeetingSentence::Voice::local : MeetingSentence::Voice::remote;
        sentence.text = QString::fromLatin1(kTexts[i]);
        sentence.startSeconds = firstStartSeconds + i * periodSeconds;
        // A lower voice in the room, a higher one on the call.
        const double pitch = sentence.voice == MeetingSentence::Voice::local ? 120.0 : 210.0;
        // Seed and pitch depend only on the position, so sentence i sounds the same in every
        // script whatever its timing.
        sentence.samples = synthesiseSentence(uint32_t(7919 * (i + 1)), pitch);
        script.m_sentences.push_back(std::move(sentence));
    }
    return script;
}

QStringList MeetingScript::texts() const
{
    QStringList texts;
    for (const MeetingSentence& sentence : m_sentences)
        texts.append(sentence.text);
    return texts;
}

std::vector<int16_t> MeetingScript::microphoneTrack(double seconds, double echoDelaySeconds, double echoGain) const
{
    std::vector<double> track(size_t(seconds * kRate), 0.0);
    for (const MeetingSentence& sentence : m_sentences) {
        // The room's voice goes in at full level; the remote voice comes in later and scaled, as
        // the microphone would pick it up from the speakers.
        if (sentence.voice == MeetingSentence::Voice::local)
            addInto(track, sentence.samples, sentence.startSeconds, 1.0);
        else
            addInto(track, sentence.samples, sentence.startSeconds + echoDelaySeconds, echoGain);
    }
    // Converted after all sentences are mixed, so clipping applies to the sum and not to each
    // voice.
    std::vector<int16_t> pcm(track.size());
    std::transform(track.begin(), track.end(), pcm.begin(), toPcm);
    return pcm;
}

QByteArray MeetingScript::speakerTrackWav(double seconds) const
{
    std::vector<double> track(size_t(seconds * kRate), 0.0);
    for (const MeetingSentence& sentence : m_sentences) {
        if (sentence.voice == MeetingSentence::Voice::remote)
            addInto(track, sentence.samples, sentence.startSeconds, 1.0);
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, and WAV numbers are little-endian, so
    // this must come before the first number.
    out.setByteOrder(QDataStream::LittleEndian);
    const auto dataBytes = quint32(track.size() * 2);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 36 covers "WAVE", the 24-byte format chunk and the
    // data chunk's header. With 32000 data bytes it is 32036, and the file has 32044 bytes.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (double value : track)
        out << qint16(toPcm(value));
    return wav;
}

SentenceRecogniser::SentenceRecogniser(const std::vector<MeetingSentence>& sentences)
    : m_sentences(int(sentences.size()))
{
    for (const MeetingSentence& sentence : sentences) {
        const std::vector<double> shape = downsampled(sentence.samples);
        // Samples left over by the division are ignored at the sentence's end. The parts are
        // stored sentence by sentence, so quarter q of sentence s is at s * kQuarters + q, an
        // index recognise() uses throughout.
        const size_t quarter = shape.size() / kQuarters;
        for (int q = 0; q < kQuarters; ++q) {
            std::vector<double> part(shape.begin() + ptrdiff_t(q * quarter),
                                     shape.begin() + ptrdiff_t((q + 1) * quarter));
            double energy = 0;
            for (double value : part)
                energy += value * value;
            m_templates.push_back(std::move(part));
            m_templateNorms.push_back(std::sqrt(energy));
        }
    }
}

// Transforms a quarter once for each transform size and keeps the result, so uploads of similar
// length reuse it. The size must be a power of two no smaller than the quarter; the rest is filled
// with zeros.
const SentenceRecogniser::Spectrum& SentenceRecogniser::templateSpectrum(size_t index, size_t size)
{
    auto found = m_spectra.find({index, size});
    if (found != m_spectra.end())
        return found->second;
    Spectrum spectrum(size);
    std::copy(m_templates[index].begin(), m_templates[index].end(), spectrum.begin());
    fourierTransform(spectrum, false);
    return m_spectra.emplace(std::pair{index, size}, std::move(spectrum)).first->second;
}

std::vector<SentenceRecogniser::Found> SentenceRecogniser::recognise(const std::vector<float>& samples)
{
    constexpr double rate = double(MeetingScript::kRate) / kDownsample;
    // A little room at both ends: a chunk cut a few milliseconds into a
    // sentence still holds it.
    const size_t margin = size_t(0.1 * rate);
    const std::vector<double> audio = downsampled(samples);
    std::vector<double> padded(margin, 0.0);
    padded.insert(padded.end(), audio.begin(), audio.end());
    padded.insert(padded.end(), margin, 0.0);

    size_t longest = 0;
    for (const auto& shape : m_templates)
        longest = std::max(longest, shape.size());
    // Rounded up for fourierTransform(), with room for the longest quarter after the audio so that
    // correlations do not wrap round onto each other.
    const size_t size = powerOfTwoAtLeast(padded.size() + longest);
    Spectrum spectrum(size);
    std::copy(padded.begin(), padded.end(), spectrum.begin());
    fourierTransform(spectrum, false);
    // Running sums of squares, so the energy of any window is one subtraction and not a new sum at
    // every lag.
    std::vector<double> prefixEnergy(padded.size() + 1, 0.0);
    for (size_t i = 0; i < padded.size(); ++i)
        prefixEnergy[i + 1] = prefixEnergy[i] + padded[i] * padded[i];

    // Each quarter of each sentence at its best place.
    struct Match {
        double score = -1;
        double startSeconds = 0;
    };
    std::vector<Match> matches(m_templates.size());
    for (size_t index = 0; index < m_templates.size(); ++index) {
        const size_t length = m_templates[index].size();
        // A quarter that is empty, silent or longer than the audio cannot be scored and keeps its
        // score of -1; a zero norm would also divide by zero below.
        if (length == 0 || length > padded.size() || m_templateNorms[index] <= 0)
            continue;
        const Spectrum& shape = templateSpectrum(index, size);
        Spectrum product(size);
        // Multiplying by the conjugate gives correlation, not convolution: after the inverse
        // transform, entry `lag` says how well the quarter fits when it starts there.
        for (size_t i = 0; i < size; ++i)
            product[i] = spectrum[i] * std::conj(shape[i]);
        fourierTransform(product, true);
        for (size_t lag = 0; lag + length <= padded.size(); ++lag) {
            const double windowEnergy = prefixEnergy[lag + length] - prefixEnergy[lag];
            // Near-silent windows are skipped, since dividing by almost nothing would turn
            // rounding noise into a high score.
            if (windowEnergy <= 1e-12)
                continue;
            // Dividing by both norms makes the score independent of loudness: a quiet echo scores
            // like the original.
            const double score = product[lag].real() / (m_templateNorms[index] * std::sqrt(windowEnergy));
            if (score > matches[index].score)
                matches[index] = {score, (double(lag) - double(margin)) / rate};
        }
    }

    // A sentence is there when at least three quarters are, in order and
    // close together (a capture gap inside a sentence moves its later
    // quarters a little), as a speech model hears a sentence that a chunk
    // cuts short; its times are those of the whole sentence.
    std::vector<Found> candidates;
    for (int sentence = 0; sentence < m_sentences; ++sentence) {
        const double quarterSeconds = double(m_templates[size_t(sentence * kQuarters)].size()) / rate;
        std::vector<int> heard;
        double scoreSum = 0;
        for (int q = 0; q < kQuarters; ++q) {
            const Match& match = matches[size_t(sentence * kQuarters + q)];
            if (match.score < kThreshold)
                continue;
            if (!heard.empty()) {
                const Match& previous = matches[size_t(sentence * kQuarters + heard.back())];
                const double step = match.startSeconds - previous.startSeconds;
                const int quarters = q - heard.back();
                // The gap is measured from the last quarter accepted, which need not be the one
                // just before. With quarters of 0.4 seconds, quarter 2 after quarter 0 must start
                // at least 0.75 seconds later. One that does not fit is left out and the earlier
                // ones stay.
                if (step < quarters * quarterSeconds - 0.05 || step > quarters * kMaxQuarterStepSeconds(quarterSeconds))
                    continue;
            }
            heard.push_back(q);
            scoreSum += match.score;
        }
        if (int(heard.size()) < kQuarters - 1)
            continue;
        // Counts back over quarters that were not heard: if quarter 1 is the first, at 0.3
        // seconds, and quarters last 0.4, the sentence started at -0.1. The end is projected
        // forward in the same way.
        const double start =
            matches[size_t(sentence * kQuarters + heard.front())].startSeconds - heard.front() * quarterSeconds;
        const double end = matches[size_t(sentence * kQuarters + heard.back())].startSeconds +
                           (kQuarters - heard.back()) * quarterSeconds;
        candidates.push_back({sentence, start, end, scoreSum / double(heard.size())});
    }

    // Best score first, so that where two candidates claim the same stretch of audio the stronger
    // one is kept.
    std::sort(candidates.begin(), candidates.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
    std::vector<Found> chosen;
    for (const Found& candidate : candidates) {
        const bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Found& other) {
            const double shared =
                std::min(candidate.endSeconds, other.endSeconds) - std::max(candidate.startSeconds, other.startSeconds);
            // Up to 30 percent of the candidate's own length may be shared: 0.6 seconds for one of
            // 2 seconds. Candidates that do not touch give a negative value and pass.
            return shared > 0.3 * (candidate.endSeconds - candidate.startSeconds);
        });
        if (!overlaps)
            chosen.push_back(candidate);
    }
    // Back to time order, because the server joins the texts and numbers the segments in the order
    // returned here.
    std::sort(chosen.begin(), chosen.end(),
              [](const Found& a, const Found& b) { return a.startSeconds < b.startSeconds; });
    return chosen;
}

} // namespace velm::test
