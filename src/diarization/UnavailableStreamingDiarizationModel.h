#pragma once

#include "diarization/StreamingDiarizationModel.h"
#include "util/Error.h"

namespace velm {

/// Speaker diarization that this system cannot run: the domain and code of
/// the engine's own "not available" answer, with a plain text for the user.
class DiarizationUnavailableError : public Error, public UserFacingError {
public:
    static constexpr auto kMessage = "Speaker diarization is not available on this system";

    DiarizationUnavailableError(QString domain, int code) : m_domain(std::move(domain)), m_code(code) {}
    QString domain() const override { return m_domain; }
    int code() const override { return m_code; }
    QString localizedDescription() const override { return QString::fromLatin1(kMessage); }
    QString localizedMessage() const override { return localizedDescription(); }

private:
    QString m_domain;
    int m_code;
};

/// The streaming speaker model where its runtime does not exist: loading
/// fails at once with the unavailable error, nothing is read or fetched.
class UnavailableStreamingDiarizationModel final : public StreamingDiarizationModel {
public:
    explicit UnavailableStreamingDiarizationModel(DiarizationUnavailableError error) : m_error(std::move(error)) {}
    void loadModel(const QString&, ComputeUnits) override { throw m_error; }
    void buildModelSet(const StreamingDiarizationConfiguration&, const SilenceEmbedding&) override { throw m_error; }
    std::unique_ptr<StreamingDiarizationStream> makeStream() override { throw m_error; }

private:
    DiarizationUnavailableError m_error;
};

class UnavailableStreamingDiarizationModelFactory final : public StreamingDiarizationModelFactory {
public:
    explicit UnavailableStreamingDiarizationModelFactory(DiarizationUnavailableError error) : m_error(std::move(error))
    {
    }
    std::unique_ptr<StreamingDiarizationModel> makeModel() override
    {
        return std::make_unique<UnavailableStreamingDiarizationModel>(m_error);
    }

private:
    DiarizationUnavailableError m_error;
};

} // namespace velm
