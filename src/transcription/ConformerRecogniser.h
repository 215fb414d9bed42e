#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// The recogniser's own answer to one decode.
struct ConformerOutput {
    QString text;
    struct Segment {
        QString text;
        double start = 0;
        double end = 0;
    };
    QList<Segment> segments;
    std::optional<QString> language;
    std::optional<float> languageProbability;
    std::optional<QMap<QString, float>> languageLogProbs;
    int generationTokens = 0;
    double totalTime = 0;
};

/// The long-form state of one recording: the recogniser cuts the growing
/// audio into chunks of one fixed length and decodes each complete chunk.
/// Used on the manager's queue only.
class ConformerIncrementalGenerate {
public:
    virtual ~ConformerIncrementalGenerate() = default;
    /// The sample count at which the next chunk is complete: the state's
    /// start plus one chunk length plus one.
    virtual qint64 nextDecodePosition() const = 0;
    /// Decodes every chunk after the state's start that is complete within
    /// `samples` (all samples so far) and moves the start past it; throws the
    /// decoder's error.
    virtual void advance(const std::vector<float>& samples) = 0;
    /// Decodes what follows the state's start and returns the output of the
    /// whole recording; throws the decoder's error.
    virtual ConformerOutput finish(const std::vector<float>& samples) = 0;
};

/// One loaded conformer recogniser. Called on the manager's queue only.
class ConformerRecogniser {
public:
    virtual ~ConformerRecogniser() = default;
    struct LanguageScore {
        QString language;
        float probability = 0;
    };
    virtual QList<LanguageScore> languageScores(const std::vector<float>& samples, const QStringList& candidates) = 0;
    virtual ConformerOutput generate(const std::vector<float>& samples, const QString& language, bool punctuation,
                                     int maxTokens) = 0;
    virtual ConformerOutput transcribeDetectingLanguage(const std::vector<float>& samples,
                                                        const QStringList& candidates,
                                                        const QMap<QString, float>& prior, bool punctuation,
                                                        int maxTokens) = 0;
    /// A new long-form state starting at sample 0. Never fails; any thread.
    virtual std::unique_ptr<ConformerIncrementalGenerate> makeIncrementalGenerate(const QString& language,
                                                                                  bool punctuation, int maxTokens) = 0;
};

/// Loads recognisers by model id; throws the load's error.
class ConformerLoader {
public:
    virtual ~ConformerLoader() = default;
    virtual std::shared_ptr<ConformerRecogniser> load(const QString& modelId) = 0;
};

} // namespace velm
