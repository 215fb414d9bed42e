#pragma once

#include "transcription/ConformerRecogniser.h"

#include <QCoroTask>

#include <memory>

namespace velm {

class SerialExecutor;

/// Decodes a dictation with the conformer recogniser while it is still being
/// captured: every complete chunk is decoded as soon as it is there, so that
/// at the stop only the audio after the last chunk is left. Made by
/// CohereTranscribeManager::makeLiveLongForm and finished by its
/// `transcribe`. The caller that feeds it never waits for the recogniser:
/// blocks are taken on the live long form's own queue, decoding runs on the
/// manager's generate queue. May be released on any thread except its own
/// queue.
class CohereLiveLongForm {
public:
    CohereLiveLongForm(std::shared_ptr<ConformerRecogniser> model, QString language,
                       std::weak_ptr<SerialExecutor> generateQueue);
    ~CohereLiveLongForm(); ///< Takes up the blocks already appended, starts no later advance.
    CohereLiveLongForm(const CohereLiveLongForm&) = delete;
    CohereLiveLongForm& operator=(const CohereLiveLongForm&) = delete;

    /// Queues one block of captured 16 kHz mono samples and returns at once;
    /// blocks are taken in call order. Any thread; non-blocking.
    void append(std::vector<float> samples);
    /// Resumes once every block appended before the call is taken up (its
    /// advance, when one was due, is submitted). Any thread with an event loop.
    QCoro::Task<void> appendedBlocksTaken();

    /// The recogniser the live long form decodes with, compared by identity.
    const ConformerRecogniser* model() const;
    /// A code of the recogniser's supported codes.
    const QString& language() const;

    /// Decodes what no advance has taken and returns the output of the whole
    /// recording; throws the decoder's error. The manager's generate queue only.
    ConformerOutput finish(const std::vector<float>& samples);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm
