#pragma once

#include "util/Error.h"

namespace velm {

/// Failures of installing a downloaded model.
class ModelInstallError : public Error, public UserFacingError {
public:
    enum class Kind { verificationFailed, bundleIncomplete, extractionFailed };

    /// The archive does not match its recorded digest or byte count.
    static ModelInstallError verificationFailed(QString modelName) { return {Kind::verificationFailed, std::move(modelName), {}}; }
    /// The extracted model lacks files or an asset does not match.
    static ModelInstallError bundleIncomplete(QString modelName) { return {Kind::bundleIncomplete, std::move(modelName), {}}; }
    /// The unzip tool failed on `file` with `detail` as its error output.
    static ModelInstallError extractionFailed(QString file, QString detail)
    {
        return {Kind::extractionFailed, std::move(file), std::move(detail)};
    }

    Kind kind() const { return m_kind; }

    QString domain() const override { return QStringLiteral("ModelInstallError"); }
    int code() const override { return int(m_kind); }
    /// English, for logs and crash reports.
    QString localizedDescription() const override { return text(false); }
    QString localizedMessage() const override { return text(true); }

private:
    ModelInstallError(Kind kind, QString subject, QString detail)
        : m_kind(kind), m_subject(std::move(subject)), m_detail(std::move(detail))
    {
    }
    QString text(bool translated) const;

    Kind m_kind;
    QString m_subject; ///< model name, or the archive's file name
    QString m_detail;
};

} // namespace velm
