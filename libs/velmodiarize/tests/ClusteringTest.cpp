// Both strategies on synthetic speakers: Gaussian clusters of embeddings
// around random centres, drawn from a seeded generator.
#include "AHCClustering.h"
#include "ClusteringStrategy.h"
#include "SpeakerClustering.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

using namespace diarize;

namespace {

// Two lists running in parallel: truth[i] is the speaker of embeddings[i].
struct Speakers {
    std::vector<Embedding> embeddings;
    std::vector<int32_t> truth;
};

// `perSpeaker` embeddings of 256 values for each of `count` speakers, in an
// interleaved order so no strategy can lean on the order.
Speakers syntheticSpeakers(int count, int perSpeaker, float spread, uint32_t seed)
{
    // The centres are drawn first and then the scatter, from one generator, so a seed fixes the
    // whole set. The standard leaves the distribution's method open, so another library may give
    // other values; the tests therefore check counts and groupings, not numbers.
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal; // test data only
    std::vector<Embedding> centres(static_cast<std::size_t>(count), Embedding(256));
    for (Embedding& centre : centres)
        for (float& v : centre)
            v = normal(generator);
    Speakers speakers;
    for (int i = 0; i < perSpeaker; ++i)
        for (int s = 0; s < count; ++s) {
            Embedding e = centres[static_cast<std::size_t>(s)];
            // The scatter has a length of about spread * 16 over 256 values, 8 for a spread of
            // 0.5, while two centres lie about 22.6 apart, so the groups stay distinct.
            for (float& v : e)
                v += spread * normal(generator);
            speakers.embeddings.push_back(std::move(e));
            speakers.truth.push_back(s);
        }
    return speakers;
}

// Labels agree with the truth up to renaming: one label per speaker, and
// different speakers never share one.
void expectSamePartition(const std::vector<int32_t>& labels, const std::vector<int32_t>& truth)
{
    ASSERT_EQ(labels.size(), truth.size());
    // Two maps are needed because one would miss half of the errors: with truth 0, 1 and labels 5,
    // 5 the forward map sees nothing wrong, and only the backward one finds label 5 used twice.
    std::map<int32_t, int32_t> forward, backward;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // emplace() keeps an existing entry, so the first sighting fixes the pairing and later
        // ones are compared with it.
        auto [f, fNew] = forward.emplace(truth[i], labels[i]);
        auto [b, bNew] = backward.emplace(labels[i], truth[i]);
        EXPECT_EQ(f->second, labels[i]) << "speaker " << truth[i] << " split";
        EXPECT_EQ(b->second, truth[i]) << "label " << labels[i] << " mixes speakers";
    }
}

int distinct(const std::vector<int32_t>& labels)
{
    return static_cast<int>(std::set<int32_t>(labels.begin(), labels.end()).size());
}

} // namespace

// Needs at least one embedding, and the first one's length sets the width for the rest.
MatrixF asMatrix(const std::vector<Embedding>& embeddings)
{
    MatrixF m(static_cast<Eigen::Index>(embeddings.size()), static_cast<Eigen::Index>(embeddings.front().size()));
    for (std::size_t i = 0; i < embeddings.size(); ++i)
        for (std::size_t j = 0; j < embeddings[i].size(); ++j)
            m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = embeddings[i][j];
    return m;
}

// Holds back standard output while `run` works and throws the text away. Only one capture can be
// active at a time, so calls must not be nested.
std::vector<int32_t> quietly(const std::function<std::vector<int32_t>()>& run)
{
    testing::internal::CaptureStdout(); // the one-speaker warning
    std::vector<int32_t> labels = run();
    testing::internal::GetCapturedStdout();
    return labels;
}

TEST(ClusteringTest, AgglomerativeFindsTwoToEightSpeakers)
{
    for (int count = 2; count <= 8; ++count) {
        // Adds the speaker count to the messages of failures further down, which would otherwise
        // not tell which round failed.
        SCOPED_TRACE(count);
        const Speakers speakers = syntheticSpeakers(count, 15, 0.2f, 100 + static_cast<uint32_t>(count));
        auto strategy = make_clustering_strategy("AHC");
        expectSamePartition(strategy->cluster(speakers.embeddings), speakers.truth);
    }
}

TEST(ClusteringTest, SpectralCountsTwoToEightSpeakers)
{
    // More than 80 embeddings: the estimator's own count decides.
    for (int count = 2; count <= 8; ++count) {
        SCOPED_TRACE(count);
        // 81 / count + 1 keeps the total above 80 for each count: 2 speakers get 41 each, 82 in
        // all, and 8 get 11 each, 88 in all.
        const Speakers speakers = syntheticSpeakers(count, 81 / count + 1, 0.5f, 200 + static_cast<uint32_t>(count));
        const SpeakerClustering record;
        const std::vector<int32_t> labels = quietly([&] {
            return record.clusterEmbeddings(asMatrix(speakers.embeddings), 8, 30, 80, 0.25f, -1.0f, true, 1, false);
        });
        EXPECT_EQ(distinct(labels), count);
        // Above four speakers only the number of labels is checked, not who got which.
        if (count <= 4)
            expectSamePartition(labels, speakers.truth);
    }
    // The strategy lowers counts of 3 and more by one.
    const Speakers four = syntheticSpeakers(4, 21, 0.5f, 204);
    NMESCClustering strategy;
    EXPECT_EQ(distinct(strategy.cluster(four.embeddings)), 3);
}

TEST(ClusteringTest, SameLabelsOnEveryRunAndThreadCount)
{
    const Speakers speakers = syntheticSpeakers(6, 15, 0.5f, 7);
    const MatrixF embeddings = asMatrix(speakers.embeddings);
    std::vector<int32_t> first;
    // The first round supplies the reference. 4 appears twice to reveal differences between runs
    // with the same number of threads.
    for (int threads : {1, 2, 4, 4}) {
        SpeakerClustering record;
        record.threadCount = threads;
        const std::vector<int32_t> labels =
            record.clusterEmbeddings(embeddings, 8, 30, 80, 0.25f, -1.0f, true, 1, true);
        if (first.empty())
            first = labels;
        EXPECT_EQ(labels, first) << threads << " threads";
    }
    // Two separate objects, so equal labels cannot come from state kept by one of them.
    NMESCClustering a, b;
    EXPECT_EQ(a.cluster(speakers.embeddings), b.cluster(speakers.embeddings));
    const Speakers small = syntheticSpeakers(3, 10, 0.5f, 8); // the anchor-based count's path
    EXPECT_EQ(quietly([&] { return a.cluster(small.embeddings); }),
              quietly([&] { return b.cluster(small.embeddings); }));
}

TEST(ClusteringTest, EdgeCases)
{
    const Embedding one(256, 0.5f);
    AHCClustering ahc(12, 1, 10, 0.7045654963945799);
    NMESCClustering nmesc;
    // A single embedding gets no label at all, not the label 0.
    EXPECT_TRUE(ahc.cluster({one}).empty());
    EXPECT_EQ(ahc.minClusterSize(), 1);
    EXPECT_TRUE(nmesc.cluster({one}).empty());
    EXPECT_TRUE(nmesc.getLabels().empty());

    AHCClustering empty(12, 1, 10, 0.7045654963945799);
    try {
        // The two strategies differ on empty input: this one throws, while NMESC returns no
        // labels. The minimum size of 1 checked afterwards shows that it was already lowered when
        // the exception left.
        empty.cluster({});
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Input embeddings are empty");
    }
    EXPECT_EQ(empty.minClusterSize(), 1);
    EXPECT_TRUE(nmesc.cluster({}).empty());
    // The second embedding has 3 values instead of 256, and both strategies have to refuse the
    // mixture.
    EXPECT_THROW(ahc.cluster({one, Embedding(3)}), std::runtime_error);
    EXPECT_THROW(nmesc.cluster({one, Embedding(3)}), std::runtime_error);

    // Identical embeddings are one speaker, never not-a-number labels.
    const std::vector<Embedding> same(20, one);
    EXPECT_EQ(quietly([&] { return nmesc.cluster(same); }), std::vector<int32_t>(20, 0));
    EXPECT_EQ(nmesc.getLabels(), std::vector<int32_t>(20, 0));
    EXPECT_EQ(ahc.cluster(same), std::vector<int32_t>(20, 0));

    // A silent (all-zero) embedding joins some speaker without poisoning the rest.
    Speakers speakers = syntheticSpeakers(2, 10, 0.2f, 3);
    // A zero vector has no direction, so its length cannot be divided out in a cosine. It goes
    // last so that its label can be removed with pop_back() before the comparison; `truth` has no
    // entry for it.
    speakers.embeddings.push_back(Embedding(256, 0.0f));
    AHCClustering withZero(12, 1, 10, 0.7045654963945799);
    std::vector<int32_t> labels = withZero.cluster(speakers.embeddings);
    labels.pop_back();
    expectSamePartition(labels, speakers.truth);
    const std::vector<int32_t> spectral = quietly([&] { return NMESCClustering().cluster(speakers.embeddings); });
    // 2 * 10 speakers' embeddings plus the silent one: each input still gets a label.
    EXPECT_EQ(spectral.size(), 21u);

    // The minimum cluster size only ever falls: 25 -> 3, then 300 keeps 3.
    AHCClustering lowering(12, 1, 10, 0.7045654963945799);
    lowering.cluster(syntheticSpeakers(5, 5, 0.2f, 4).embeddings);
    EXPECT_EQ(lowering.minClusterSize(), 3);
    lowering.cluster(syntheticSpeakers(3, 100, 0.2f, 5).embeddings);
    EXPECT_EQ(lowering.minClusterSize(), 3);
    // A fresh object, because the minimum is carried from call to call; 3 * 5 = 15 embeddings
    // bring it to 2.
    AHCClustering fifteen(12, 1, 10, 0.7045654963945799);
    fifteen.cluster(syntheticSpeakers(3, 5, 0.2f, 6).embeddings);
    EXPECT_EQ(fifteen.minClusterSize(), 2);

    // Names are matched with their case: "nmesc" is unknown, "NMESC" is not.
    EXPECT_THROW(make_clustering_strategy("nmesc"), std::invalid_argument);
    EXPECT_TRUE(make_clustering_strategy("NMESC")->getLabels().empty());
}
