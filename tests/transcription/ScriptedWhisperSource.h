/*
 * Supplies a Whisper context without a model file: the source builds a real WhisperContext over
 * the scripted loader, which ignores the path and makes an engine with one fixed segment. The
 * source can also be told to fail.
 */
#pragma once

#include "catalog/Model.h"
#include "support/TaskOutcome.h"
#include "transcription/VoiceModelEngines.h"
#include "transcription/WhisperContext.h"
#include "util/Error.h"

#include <QStringList>

#include <memory>

namespace velm::test {

/// An engine that answers at once with one segment, " whisper text".
class ScriptedWhisperEngine final : public WhisperEngine {
public:
    int run(const WhisperRunParams&, const float*, int) override { return 0; }
    int segmentCount() const override { return 1; }
    QByteArray segmentText(int) const override { return " whisper text"; }
    qint64 segmentStart(int) const override { return 0; }
    qint64 segmentEnd(int) const override { return 150; }
    // Zero tokens go with the empty token below: a caller that loops up to this count never asks
    // for one.
    int tokenCount(int) const override { return 0; }
    WhisperToken token(int, int) const override { return {}; }
    int endOfTextToken() const override { return 50257; }
};

class ScriptedWhisperLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return false; }
    void installAbortHandler(void (*)(const char*)) override {}
    std::unique_ptr<WhisperEngine> load(const QString&, bool) override
    {
        return std::make_unique<ScriptedWhisperEngine>();
    }
};

/// The dictation engine's side: one loaded context; records who asked, in order.
class ScriptedWhisperSource final : public WhisperContextSource {
public:
    // Waits for the creation task while the source is constructed, so the context exists before
    // the first request.
    std::unique_ptr<WhisperContext> context = waitForValue(
        WhisperContext::createContext(QStringLiteral("model.bin"), std::make_shared<ScriptedWhisperLoader>()));
    QStringList order;
    bool fail = false;
    QCoro::Task<WhisperContext*> whisperContext(const Model& model) override
    {
        // Recorded before the failure check, so a refused request shows up in the order too.
        order << model.id;
        if (fail)
            throw DomainError(QStringLiteral("WhisperStateError"), 1, QStringLiteral("model missing"));
        // The source keeps ownership; the pointer must not outlive it.
        co_return context.get();
    }
};

} // namespace velm::test
