#pragma once

#include "catalog/Model.h"
#include "modes/ModeTypes.h"
#include "util/http/HttpRequest.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

class ModeManager;

/// What the cloud chat client reads of the active mode. Main thread only.
class ActiveModeSource {
public:
    virtual ~ActiveModeSource() = default;
    virtual ModeType activeModeType() = 0;
    /// The active mode's language model when it may be used; none otherwise.
    virtual std::optional<Model> activeLanguageModel() = 0;
    /// The system text of a chat request for the active mode's type.
    virtual QString systemInstructionForActiveMode() = 0;
};

/// The mode manager as the cloud chat client sees it.
class ModeManagerActiveModeSource final : public ActiveModeSource {
public:
    explicit ModeManagerActiveModeSource(ModeManager& modes) : m_modes(modes) {}
    ModeType activeModeType() override;
    std::optional<Model> activeLanguageModel() override;
    QString systemInstructionForActiveMode() override;

private:
    ModeManager& m_modes;
};

/// Header sets of requests to the product's API. Main thread only.
class ProductRequestHeaders {
public:
    virtual ~ProductRequestHeaders() = default;
    /// The standard headers ("X-ID", "X-Platform", "X-App-Version", "X-OS-Version").
    virtual HttpHeaders standardHeaders() = 0;
    /// Every header of a call on behalf of the signed-in account.
    virtual HttpHeaders signedHeaders() = 0;
};

/// The product's regional inference service's language completion.
class K4LanguageCompletion {
public:
    virtual ~K4LanguageCompletion() = default;
    /// The completion text; throws an Error on failure. Main thread only.
    virtual QCoro::Task<QString> languageCompletion(QString prompt, std::optional<QString> system,
                                                    std::optional<int> maxTokens) = 0;
};

} // namespace velm
