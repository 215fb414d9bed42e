/*
 * Answers recognition calls with fixed texts and lets a test steer and watch chunked decoding. The
 * loader returns a recogniser whose long forms point to one Shared object, through which a test
 * holds, fails or counts advances. Counters therefore add up across the long forms of a
 * recogniser, while each long form keeps its own decode position, starting at 0.
 */
#pragma once

#include "transcription/ConformerRecogniser.h"
#include "util/Error.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace velm::test {

/// A recogniser long form that cuts the audio into chunks of `chunkLength`
/// samples and records every advance; an advance can be held back.
class ScriptedIncrementalGenerate final : public ConformerIncrementalGenerate {
public:
    // Atomics and the mutex let a test look in while another thread decodes. chunkLength has
    // neither, so set it before decoding starts, and above 0, or the loop in advance would never
    // end.
    struct Shared {
        qint64 chunkLength = 100;
        std::atomic<bool> holdAdvances{false};
        std::atomic<int> advancesStarted{0};
        std::atomic<int> advancesDone{0};
        std::atomic<int> failuresLeft{0};
        std::atomic<int> finishes{0};
        std::mutex mutex;
        std::vector<std::vector<float>> snapshots; ///< Each advance's samples.

        std::vector<std::vector<float>> takenSnapshots()
        {
            std::lock_guard lock(mutex);
            return snapshots;
        }
    };

    explicit ScriptedIncrementalGenerate(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // One sample past a full chunk, the bound advance uses too: 101 for a start of 0 and chunks of
    // 100.
    qint64 nextDecodePosition() const override { return m_start + m_shared->chunkLength + 1; }
    void advance(const std::vector<float>& samples) override
    {
        {
            // Stored before advancesStarted rises, so a test that sees the count finds the
            // snapshot. The lock ends before the wait below, or takenSnapshots would block while
            // an advance is held.
            std::lock_guard lock(m_shared->mutex);
            m_shared->snapshots.push_back(samples);
        }
        ++m_shared->advancesStarted;
        while (m_shared->holdAdvances)
            std::this_thread::yield();
        // A scripted failure leaves m_start alone, and advancesDone still rises, so a test waiting
        // for it does not hang.
        if (m_shared->failuresLeft > 0) {
            --m_shared->failuresLeft;
            ++m_shared->advancesDone;
            throw DomainError(QStringLiteral("Scripted"), 3, QStringLiteral("chunk decode failed"));
        }
        // The size is compared with an absolute position, so samples must hold the audio from its
        // beginning. With chunks of 100, 250 samples move the start from 0 to 200, but 200 samples
        // only to 100.
        while (qint64(samples.size()) >= m_start + m_shared->chunkLength + 1)
            m_start += m_shared->chunkLength;
        ++m_shared->advancesDone;
    }
    ConformerOutput finish(const std::vector<float>& samples) override
    {
        ++m_shared->finishes;
        ConformerOutput output;
        // Naming m_start shows how far the advances got: 250 samples after a start of 200 give
        // "long form 250 from 200".
        output.text = QStringLiteral("long form %1 from %2").arg(samples.size()).arg(m_start);
        output.segments = {{output.text, 0.0, double(samples.size()) / 16000.0}};
        return output;
    }

private:
    std::shared_ptr<Shared> m_shared;
    qint64 m_start = 0;
};

/// A recogniser whose decodes answer at once with fixed texts.
class ScriptedConformerRecogniser final : public ConformerRecogniser {
public:
    std::shared_ptr<ScriptedIncrementalGenerate::Shared> longForms =
        std::make_shared<ScriptedIncrementalGenerate::Shared>();
    QList<LanguageScore> scores;
    std::atomic<int> generates{0};
    QString lastLanguage;

    QList<LanguageScore> languageScores(const std::vector<float>&, const QStringList&) override { return scores; }
    ConformerOutput generate(const std::vector<float>&, const QString& language, bool, int) override
    {
        ++generates;
        lastLanguage = language;
        ConformerOutput output;
        output.text = QStringLiteral("at once");
        return output;
    }
    ConformerOutput transcribeDetectingLanguage(const std::vector<float>&, const QStringList&,
                                                const QMap<QString, float>&, bool, int) override
    {
        return {};
    }
    std::unique_ptr<ConformerIncrementalGenerate> makeIncrementalGenerate(const QString&, bool, int) override
    {
        return std::make_unique<ScriptedIncrementalGenerate>(longForms);
    }
};

/// Hands out the current recogniser; a new one after `replace`.
class ScriptedConformerLoader final : public ConformerLoader {
public:
    std::shared_ptr<ScriptedConformerRecogniser> recogniser = std::make_shared<ScriptedConformerRecogniser>();
    std::shared_ptr<ConformerRecogniser> load(const QString&) override { return recogniser; }
};

} // namespace velm::test
