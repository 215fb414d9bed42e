#pragma once

// A diarization model source over the scripted streaming model: a model
// folder in a temporary directory, a folder step that can fail or wait, and
// the "not available here" answer of systems without the model's runtime.
#include "diarization/ScriptedStreamingDiarizationModel.h"
#include "meeting/DiarizationModelSource.h"
#include "support/TempDir.h"
#include "util/OneShotEvent.h"

#include <QDir>

#include <cstring>
#include <stdexcept>

namespace velm {

class ScriptedDiarizationSource final : public DiarizationModelSource {
public:
    ScriptedDiarizationSource()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("model.mlmodelc"));
        QByteArray embedding(2048, '\0');
        m_dir.write(QStringLiteral("learnable_sil_emb.bin"), embedding);
    }
    QCoro::Task<QUrl> ensureModelFolder() override
    {
        ++folderRequests;
        if (holdFolder) {
            auto waiting = m_folderReleased.wait();
            co_await waiting;
        }
        if (folderFails)
            throw std::runtime_error("model download failed");
        co_return QUrl::fromLocalFile(m_dir.path());
    }
    StreamingDiarizationModelFactory& models() override { return factory; }
    std::optional<QUrl> microphoneVADModelURL() const override { return std::nullopt; }
    std::optional<DiarizationUnavailableError> unavailable() const override { return unavailableError; }
    void releaseFolder() { m_folderReleased.set(); }

    StreamingDiarizationScript& script() { return factory.script(); }

    ScriptedStreamingDiarizationModelFactory factory;
    std::optional<DiarizationUnavailableError> unavailableError;
    int folderRequests = 0;
    bool folderFails = false;
    bool holdFolder = false;

private:
    test::TempDir m_dir;
    OneShotEvent m_folderReleased;
};

} // namespace velm
