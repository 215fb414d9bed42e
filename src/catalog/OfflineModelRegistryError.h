/*
 * Declares one error type for the registry's failures, usable both as a logged error and as a
 * message for the user. Instances come from the static factories because the constructor is
 * private, so a kind is paired with the values its text needs. The log and user texts differ only
 * in translation.
 */
#pragma once

#include "util/Error.h"

#include <QUrl>

namespace velm {

/// Failures of the offline model registry and of manifest-release downloads.
class OfflineModelRegistryError : public Error, public UserFacingError {
public:
    // The position is the error code, from 0 for unsupportedSchema to 7 for incompleteRelease.
    // Inserting a kind in the middle would shift the codes after it.
    enum class Kind {
        unsupportedSchema,
        untrustedURL,
        byteCountMismatch,
        sha256Mismatch,
        updateAlreadyInProgress,
        modelNotInManifest,
        invalidHTTPResponse,
        incompleteRelease,
    };

    static OfflineModelRegistryError unsupportedSchema(qint64 version);
    static OfflineModelRegistryError untrustedURL(const QUrl& url);
    static OfflineModelRegistryError byteCountMismatch(qint64 expected, qint64 actual);
    static OfflineModelRegistryError sha256Mismatch(const QString& expected, const QString& actual);
    static OfflineModelRegistryError updateAlreadyInProgress(const QString& modelID);
    static OfflineModelRegistryError modelNotInManifest(const QString& modelID);
    static OfflineModelRegistryError invalidHTTPResponse();
    static OfflineModelRegistryError incompleteRelease();

    Kind kind() const { return m_kind; }
    /// The model id, URL or digests the case carries, as text.
    QString subject() const { return m_subject; }

    QString domain() const override { return QStringLiteral("OfflineModelRegistryError"); }
    int code() const override { return int(m_kind); }
    /// English, for logs.
    QString localizedDescription() const override { return text(false); }
    QString localizedMessage() const override { return text(true); }

private:
    OfflineModelRegistryError(Kind kind, QString subject = {}, QString detail = {}, qint64 first = 0, qint64 second = 0)
        : m_kind(kind), m_subject(std::move(subject)), m_detail(std::move(detail)), m_first(first), m_second(second)
    {
    }
    QString text(bool translated) const;

    Kind m_kind;
    QString m_subject;
    // Used by sha256Mismatch for the received digest; the expected one is in m_subject.
    QString m_detail;
    // The schema version or the expected byte count, depending on the kind; m_second holds the
    // received count. Both are 0 for the other kinds.
    qint64 m_first;
    qint64 m_second;
};

} // namespace velm
