/*
 * Pins the voice chain's numbers: the filter and envelope coefficients at 16 kHz, the shape of the
 * compressor's gain curve, and the bound of the oversampling filter. The tests share no state and
 * run no audio; they compare parameters and pure functions with fixed figures, so a deliberate
 * retuning has to change these figures too.
 */
#include "LoudnessCore.h"
#include "VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmoloudness;

TEST(VoiceChainTest, CoefficientsAt16kHzMatchTheDesign)
{
    const auto p = VoiceChainParams::forSampleRate(16000);
    struct Row {
        const char* name;
        Biquad actual;
        double b0, b1, b2, a1, a2;
    };
    // a0 is taken as 1, and a1 and a2 keep their denominator signs: the peaking row gives (b0 + b1
    // + b2) / (1 + a1 + a2) = 1.03374 / 1.03374, unity gain at DC.
    const Row rows[] = {
        {"80 Hz high-pass", p.rumbleHighPass, 0.97803048, -1.95606096, 0.97803048, -1.95557824, 0.95654368},
        {"5 kHz high-pass", p.sideChainHighPass, 0.18669433, -0.37338867, 0.18669433, 0.46293803, 0.20971536},
        {"3 kHz peaking", p.presence, 1.06712619, -0.64082994, 0.60744314, -0.64082994, 0.67456933},
        {"38 Hz high-pass", p.weightingHighPass, 0.98950363, -1.97900725, 0.98950363, -1.97889708, 0.97911743},
        {"1500 Hz shelf", p.weightingShelf, 1.44423391, -1.83954299, 0.68543230, -1.10713924, 0.39726246},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.actual.b0, row.b0, 1e-8);
        EXPECT_NEAR(row.actual.b1, row.b1, 1e-8);
        EXPECT_NEAR(row.actual.b2, row.b2, 1e-8);
        EXPECT_NEAR(row.actual.a1, row.a1, 1e-8);
        EXPECT_NEAR(row.actual.a2, row.a2, 1e-8);
    }
    // These equal exp(-1/80) and exp(-1/800), time constants of 5 ms and 50 ms at 16 kHz.
    EXPECT_NEAR(p.envelope.rise, 0.98757780, 1e-8);
    EXPECT_NEAR(p.envelope.fall, 0.99875078, 1e-8);
}

TEST(VoiceChainTest, CompressorCurveIsContinuous)
{
    // Compared exactly: up to and including the threshold the gain is 1, with no rounding
    // allowance.
    EXPECT_EQ(compressorGain(0.01), 1.0);
    EXPECT_EQ(compressorGain(kCompressorThreshold), 1.0);
    const double top = kCompressorThreshold + kCompressorKneeWidth;
    const double below = 20 * std::log10(compressorGain(top - 1e-9));
    const double above = 20 * std::log10(compressorGain(top + 1e-9));
    EXPECT_NEAR(below, -6.0, 1e-6);
    EXPECT_NEAR(above, below, 1e-6);
    // The cut keeps growing above the knee, by (R - 1) dB per dB.
    const double tenDbMore = 20 * std::log10(compressorGain(top * std::pow(10.0, 10.0 / 20)));
    EXPECT_NEAR(tenDbMore, -6.0 - 20.0, 1e-6);
    // Never a boost, and never more cut for a quieter envelope.
    double previous = 1;
    // Steps of 1% sample the curve evenly in dB; the 1e-12 slack below absorbs rounding.
    for (double e = 0.001; e < 10; e *= 1.01) {
        const double g = compressorGain(e);
        EXPECT_LE(g, 1.0);
        EXPECT_LE(g, previous + 1e-12);
        previous = g;
    }
}

TEST(VoiceChainTest, TruePeakBoundIsThatOfTheOversamplingFilter)
{
    EXPECT_NEAR(truePeakBound(), 732.0 / 729.0, 1e-12);
}
