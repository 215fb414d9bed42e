#pragma once

#include <QByteArray>
#include <QString>

#include <complex>
#include <cstdint>
#include <map>
#include <vector>

namespace velm::test {

/// One line of a synthetic meeting: who says it, what a transcriber should
/// answer for it, and its waveform (16 kHz mono, full scale 1.0).
struct MeetingSentence {
    enum class Voice { local, remote };
    Voice voice = Voice::local;
    QString text;
    double startSeconds = 0; ///< On the meeting's own time line.
    std::vector<float> samples;

    double endSeconds() const { return startSeconds + double(samples.size()) / 16000.0; }
};

/// A two-person meeting made of voiced "sentences": runs of syllables of
/// harmonic sound whose pitch glides, loudness and lengths come from a seed
/// per sentence, so each one is told from every other by its waveform alone.
/// The local voice speaks into the microphone; the remote voice plays from
/// the speakers and reaches the microphone again as a delayed, quieter echo.
class MeetingScript {
public:
    static constexpr int kRate = 16000;

    /// `count` sentences taking turns, local first, one every `periodSeconds`
    /// from `firstStartSeconds`.
    static MeetingScript alternating(int count, double firstStartSeconds, double periodSeconds);

    const std::vector<MeetingSentence>& sentences() const { return m_sentences; }
    /// The sentences answered in order: their texts joined by spaces.
    QStringList texts() const;

    /// What the microphone hears over `seconds`: the local voice plus the
    /// remote voice `echoDelaySeconds` late at `echoGain`.
    std::vector<int16_t> microphoneTrack(double seconds, double echoDelaySeconds, double echoGain) const;
    /// The remote voice alone over `seconds`, as a 16-bit mono WAV file.
    QByteArray speakerTrackWav(double seconds) const;

private:
    std::vector<MeetingSentence> m_sentences;
};

/// Finds which of a script's sentences an upload holds, by normalised
/// cross-correlation of the audio with each quarter of each sentence's
/// waveform (at 4 kHz, through an FFT). A sentence counts when the audio
/// holds at least three quarters in order, each a little late at most (a
/// capture gap inside a sentence); where two candidates overlap the better
/// match wins.
class SentenceRecogniser {
public:
    struct Found {
        int index = 0;
        double startSeconds = 0; ///< Within the upload.
        double endSeconds = 0;
        double score = 0;
    };

    explicit SentenceRecogniser(const std::vector<MeetingSentence>& sentences);
    /// `samples` at 16 kHz; what it holds, earliest first.
    std::vector<Found> recognise(const std::vector<float>& samples);

    /// Least score of each quarter; other sentences' quarters stay near 0.2.
    static constexpr double kThreshold = 0.35;
    static constexpr int kQuarters = 4;
    /// How far one quarter may start after the one before, past its length.
    static constexpr double kMaxQuarterStepSeconds(double quarterSeconds) { return quarterSeconds + 0.6; }

private:
    using Spectrum = std::vector<std::complex<double>>;
    const Spectrum& templateSpectrum(size_t index, size_t size);

    int m_sentences = 0;
    std::vector<std::vector<double>> m_templates; ///< Quarters of each sentence in turn, at 4 kHz.
    std::vector<double> m_templateNorms;
    std::map<std::pair<size_t, size_t>, Spectrum> m_spectra;
};

/// In-place radix-2 FFT; `values.size()` must be a power of two.
void fourierTransform(std::vector<std::complex<double>>& values, bool inverse);

} // namespace velm::test
