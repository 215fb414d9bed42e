/*
 * Builds the message of an install failure, once for users and once for logs, from the same
 * English source texts. The kind chooses the text, and the stored subject and detail fill its
 * placeholders.
 */
#include "catalog/ModelInstallError.h"

#include <QCoreApplication>

namespace velm {

QString ModelInstallError::text(bool translated) const
{
    auto render = [translated](const char* source, const char* note) {
        return translated ? QCoreApplication::translate("ModelInstallError", source, note) : QString::fromUtf8(source);
    };
    switch (m_kind) {
    case Kind::verificationFailed:
        return render("Model archive verification failed for %1",
                      "Context: recovery.modelOrRecordingError; the downloaded model archive does not match its "
                      "recorded digest or size. %1 is the model name, verbatim.")
            .arg(m_subject);
    case Kind::bundleIncomplete:
        return render("Model bundle is incomplete for %1",
                      "Context: recovery.modelOrRecordingError; the installed model is missing files. %1 is the model "
                      "name, verbatim.")
            .arg(m_subject);
    case Kind::extractionFailed:
        // Both values go in with one arg call, which replaces the markers in a single pass. With
        // two chained calls, a "%2" inside the file name would be taken for a marker.
        return render("Failed to extract %1: %2",
                      "Context: recovery.modelOrRecordingError; the model archive could not be unpacked. %1 is the "
                      "archive's file name and %2 the unpacking tool's output, both verbatim.")
            .arg(m_subject, m_detail);
    }
    // Reached only if the kind holds a value outside the enumerators.
    return {};
}

} // namespace velm
