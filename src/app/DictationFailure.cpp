/*
 * Turns the exception that ended a dictation into a kind and a detail, then into the text the user
 * reads. fromError tests the causes in a fixed order: no engine chosen, missing voice model,
 * unreachable engine, and last a plain engine failure. It leaves streamedTextKept false, so a
 * caller that kept the streamed text sets that flag before reason() is called.
 */
#include "app/DictationFailure.h"

#include "dictation/DictationEngine.h"
#include "dictation/TranscriptionRunPorts.h"
#include "transcription/TranscriptionError.h"
#include "util/http/HttpError.h"

#include <QCoreApplication>

namespace velm {

namespace {

// A null error falls through to false, and so does an exception of another type.
bool isUnreachable(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const HttpError& failure) {
        // A cancelled request is the one HttpError that does not count as unreachable; fromError
        // then files it as engineFailed.
        return failure.code() != HttpError::cancelled;
    } catch (const TranscriptionError& failure) {
        return failure.kind() == TranscriptionError::Kind::timeoutError ||
               failure.kind() == TranscriptionError::Kind::networkError;
    } catch (...) {
    }
    return false;
}

bool isMissingVoiceModel(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const DictationModelError& failure) {
        // Other kinds of DictationModelError return false here and end up as engineFailed.
        return failure.kind() == DictationModelError::Kind::couldNotLocateModel;
    } catch (...) {
    }
    return false;
}

QString text(const char* english)
{
    return QCoreApplication::translate("DictationFailure", english);
}

} // namespace

DictationFailure DictationFailure::fromError(std::exception_ptr error, bool speechEngineChosen)
{
    DictationFailure failure;
    if (!speechEngineChosen) {
        failure.kind = Kind::noSpeechEngine;
        // The error is not looked at here: a network error with no engine chosen still gives
        // noSpeechEngine and an empty detail.
        return failure;
    }
    if (isMissingVoiceModel(error)) {
        failure.kind = Kind::voiceModelMissing;
        return failure;
    }
    failure.kind = isUnreachable(error) ? Kind::engineUnreachable : Kind::engineFailed;
    failure.detail = describeFailure(error);
    return failure;
}

QString DictationFailure::reason() const
{
    // This flag wins over the kind, because some text did reach the user.
    if (streamedTextKept)
        return text("The live transcription's connection dropped and the recording could not be transcribed "
                    "again (%1). The text shown while you spoke was inserted, but its end may be missing; the "
                    "recording is kept in the history to try again.")
            .arg(detail);
    switch (kind) {
    case Kind::noSpeechEngine:
        return text("No speech engine chosen. Choose one in the settings: a cloud provider with your own key, or "
                    "a speech server of your own.");
    case Kind::voiceModelMissing:
        return text("The mode's voice model is not downloaded. Download it in the settings or choose another one.");
    case Kind::engineUnreachable: return text("Could not reach the speech engine: %1").arg(detail);
    case Kind::engineFailed: return text("The speech engine failed: %1").arg(detail);
    }
    // Reached only by a value outside the four enumerators.
    return detail;
}

} // namespace velm
