#pragma once

#include "catalog/OfflineModelRelease.h"

#include <QCoroTask>
#include <QUrl>

#include <variant>

namespace velm {

struct Model;

/// Bytes received so far and bytes announced, as last reported.
struct DownloadByteProgress {
    qint64 written = 0;
    qint64 expected = 0;

    bool operator==(const DownloadByteProgress&) const = default;
};

/// Where a manifest-managed model is downloaded from: a manifest release
/// (verified against it) or the model's own https address.
struct OfflineModelDownloadResolution {
    std::variant<OfflineModelRelease, QUrl> source;

    static OfflineModelDownloadResolution manifest(OfflineModelRelease release) { return {std::move(release)}; }
    static OfflineModelDownloadResolution fallback(QUrl url) { return {std::move(url)}; }
    const OfflineModelRelease* release() const { return std::get_if<OfflineModelRelease>(&source); }
    const QUrl* fallbackURL() const { return std::get_if<QUrl>(&source); }

    bool operator==(const OfflineModelDownloadResolution&) const = default;
};

/// Answers where a manifest-managed model is downloaded from (the offline
/// model registry). Main thread.
class OfflineModelDownloadResolver {
public:
    virtual ~OfflineModelDownloadResolver() = default;
    virtual QCoro::Task<OfflineModelDownloadResolution> downloadResolution(Model model) = 0;
};

} // namespace velm
