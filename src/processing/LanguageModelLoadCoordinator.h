#pragma once

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// Keeps loads of the local language model from overlapping: a request for
/// the loaded key returns at once, one for the key being loaded waits for that
/// load, one for another key waits for the load under way and then loads its
/// own. The coordinator never cancels a load. Main thread only.
class LanguageModelLoadCoordinator {
public:
    using Operation = std::function<QCoro::Task<>()>;

    LanguageModelLoadCoordinator() = default;
    LanguageModelLoadCoordinator(const LanguageModelLoadCoordinator&) = delete;
    LanguageModelLoadCoordinator& operator=(const LanguageModelLoadCoordinator&) = delete;

    /// Returns once the model of `identity` is loaded; rethrows the error of
    /// the load of that same key.
    QCoro::Task<> load(QString identity, Operation operation);

    const std::optional<QString>& loadedModelIdentity() const { return m_loadedModelIdentity; }
    bool isLoading() const { return m_inFlight != nullptr; }

private:
    struct InFlightLoad;
    void finishLoad(const QUuid& token, std::optional<QString> loadedIdentity);

    std::optional<QString> m_loadedModelIdentity;
    std::shared_ptr<InFlightLoad> m_inFlight;
};

} // namespace velm
