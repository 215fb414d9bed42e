#pragma once

#include "util/Error.h"

namespace velm {

/// A transfer that ended without an HTTP answer. Domain and codes follow the
/// URL-loading error codes that retry rules are written against.
class HttpError : public Error {
public:
    enum Code {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        notConnectedToInternet = -1009,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
    };

    HttpError(Code code, QString description);

    static inline const QString kDomain = QStringLiteral("NSURLErrorDomain");

    QString domain() const override { return kDomain; }
    int code() const override { return m_code; }
    QString localizedDescription() const override { return m_description; }
    bool isTimeout() const { return m_code == timedOut; }

private:
    Code m_code;
    QString m_description;
};

} // namespace velm
