#pragma once

#include "transcription/RecordingSegment.h"
#include "util/Error.h"

#include <exception>
#include <optional>

namespace velm {

inline const QString kModalRunErrorDomain = QStringLiteral("ModalRunError");
inline const QString kK4LanguageErrorDomain = QStringLiteral("K4LanguageError");

/// The result of one successful voice transcription by the inference service.
struct K4TranscriptionResult {
    QString transcription; ///< The raw speech-to-text output; empty when not sent.
    QString text;          ///< The final text (the language model's, when a prompt was sent).
    QList<RecordingSegment> segments;
    std::optional<float> asrDuration; ///< Seconds.
    std::optional<float> llmDuration; ///< Seconds.
};

/// The voice transcription has spent its attempts: the dictation engine must
/// not repeat it. Carries the error that ended it; domain, code and
/// description are that error's.
class K4TranscriptionNoRetryError : public Error {
public:
    explicit K4TranscriptionNoRetryError(std::exception_ptr underlyingError);

    std::exception_ptr underlyingError() const { return m_underlying; }
    QString domain() const override;
    int code() const override;
    QString localizedDescription() const override;

private:
    const Error* underlying() const;
    std::exception_ptr m_underlying;
};

} // namespace velm
