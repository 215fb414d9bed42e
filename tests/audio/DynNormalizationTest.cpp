/*
 * Checks the normalizer at both ends: input it must refuse with a typed error, and quiet speech it
 * must lift close to a ceiling without going over. In the two cases where it succeeds, the output
 * has as many samples as the input, even for a single sample.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/DynNormalization.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

TEST(DynNormalizationTest, EmptyInputAndOneSample)
{
    try {
        DynNormalization::normalizeForDictation({});
        FAIL() << "no error";
    } catch (const DynNormalizationError& error) {
        EXPECT_EQ(error.kind(), DynNormalizationError::Kind::invalidInput);
    }
    const float one[] = {0.25f};
    EXPECT_EQ(DynNormalization::normalizeForDictation(one).size(), 1u);
    try {
        // A last argument of 0 fails as processingFailed although the sample itself is fine;
        // invalidInput is what empty input gives.
        DynNormalization::normalize(one, -11, -0.5, 0);
        FAIL() << "no error";
    } catch (const DynNormalizationError& error) {
        EXPECT_EQ(error, DynNormalizationError(DynNormalizationError::Kind::processingFailed));
    }
}

TEST(DynNormalizationTest, QuietSpeechComesUpUnderTheCeiling)
{
    velm::test::TempDir dir;
    auto speech = velm::test::speechSamples(dir.path());
    ASSERT_FALSE(speech.empty());
    double inputPeak = 0;
    for (auto& s : speech) {
        s *= 0.03f; // a quiet voice, about -30 dBFS peaks
        inputPeak = std::max(inputPeak, double(std::abs(s)));
    }
    const auto out = DynNormalization::normalizeForDictation(speech);
    ASSERT_EQ(out.size(), speech.size());
    double peak = 0;
    for (float s : out)
        peak = std::max(peak, double(std::abs(s)));
    // As a linear amplitude -0.5 dB is about 0.944, so the peak has to land between about 0.755
    // and 0.944, plus a hair for float rounding.
    const double ceiling = std::pow(10.0, -0.5 / 20);
    EXPECT_LE(peak, ceiling * (1 + 1e-5));
    // The riding gain brings the voice up until the ceiling holds it.
    EXPECT_GT(peak, ceiling * 0.8);
    EXPECT_GT(peak / inputPeak, 10.0);
}
