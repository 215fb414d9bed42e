/*
 * Builds the registry's errors and turns them into text. Each factory fills only the slots its
 * kind needs, and text() reads the same slots back, so the two must agree for each kind. One
 * switch serves both the English log text and the translated message, which keeps their
 * placeholders alike.
 */
#include "catalog/OfflineModelRegistryError.h"

#include <QCoreApplication>

namespace velm {

// The empty braces skip subject and detail, so the version lands in m_first, where text() looks
// for it.
OfflineModelRegistryError OfflineModelRegistryError::unsupportedSchema(qint64 version)
{
    return {Kind::unsupportedSchema, {}, {}, version};
}
// The fully encoded form keeps spaces and non-ASCII characters visible as percent escapes in the
// message.
OfflineModelRegistryError OfflineModelRegistryError::untrustedURL(const QUrl& url)
{
    return {Kind::untrustedURL, url.toString(QUrl::FullyEncoded)};
}
OfflineModelRegistryError OfflineModelRegistryError::byteCountMismatch(qint64 expected, qint64 actual)
{
    return {Kind::byteCountMismatch, {}, {}, expected, actual};
}
OfflineModelRegistryError OfflineModelRegistryError::sha256Mismatch(const QString& expected, const QString& actual)
{
    return {Kind::sha256Mismatch, expected, actual};
}
OfflineModelRegistryError OfflineModelRegistryError::updateAlreadyInProgress(const QString& modelID)
{
    return {Kind::updateAlreadyInProgress, modelID};
}
OfflineModelRegistryError OfflineModelRegistryError::modelNotInManifest(const QString& modelID)
{
    return {Kind::modelNotInManifest, modelID};
}
OfflineModelRegistryError OfflineModelRegistryError::invalidHTTPResponse()
{
    return {Kind::invalidHTTPResponse};
}
OfflineModelRegistryError OfflineModelRegistryError::incompleteRelease()
{
    return {Kind::incompleteRelease};
}

// Placeholders are filled after translation, so the lookup uses the unchanged source sentence.
// Changing a sentence here therefore also changes its translation key.
QString OfflineModelRegistryError::text(bool translated) const
{
    auto render = [translated](const char* source) {
        return translated ? QCoreApplication::translate(
                                "OfflineModelRegistryError", source,
                                "Context: recovery.modelOrRecordingError; shown when a local model release cannot be "
                                "checked or installed. Placeholders are inserted verbatim.")
                          : QString::fromUtf8(source);
    };
    switch (m_kind) {
    case Kind::unsupportedSchema: return render("Unsupported offline model manifest schema version: %1.").arg(m_first);
    case Kind::untrustedURL: return render("The offline model release URL is not trusted: %1").arg(m_subject);
    case Kind::byteCountMismatch:
        return render("Model download size mismatch (expected %1, received %2).").arg(m_first).arg(m_second);
    case Kind::sha256Mismatch:
        // Both texts go into a single arg call, so a "%2" inside the first would not be taken for
        // a placeholder.
        return render("Model download checksum mismatch (expected %1, received %2).").arg(m_subject, m_detail);
    case Kind::updateAlreadyInProgress: return render("A download is already in progress for %1.").arg(m_subject);
    case Kind::modelNotInManifest: return render("The offline model manifest does not contain %1.").arg(m_subject);
    case Kind::invalidHTTPResponse: return render("The offline model manifest request returned an invalid response.");
    case Kind::incompleteRelease:
        return render("The offline model release is missing its byte count or SHA-256 checksum.");
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return {};
}

} // namespace velm
