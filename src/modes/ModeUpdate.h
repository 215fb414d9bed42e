#pragma once

#include "catalog/ModelTypes.h"
#include "modes/Mode.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace velm {

class ModeManager;

/// Accepts every value, or only the listed ones (an empty list accepts none).
template <typename T> struct ModeUpdateAcceptance {
    std::optional<QSet<T>> only; ///< None: any.

    static ModeUpdateAcceptance any() { return {}; }
    static ModeUpdateAcceptance of(QSet<T> values) { return {std::move(values)}; }
    bool accepts(const T& value) const { return !only || only->contains(value); }
    bool operator==(const ModeUpdateAcceptance&) const = default;
};

/// Which modes an update concerns.
struct ModeUpdateCriteria {
    ModeUpdateAcceptance<QString> modeKeys;
    ModeUpdateAcceptance<QString> voiceModelIDs;
    ModeUpdateAcceptance<QString> languageModelIDs;
    ModeUpdateAcceptance<QString> languages;
    ModeUpdateAcceptance<bool> translateToEnglish;

    bool matches(const Mode& mode) const;
};

/// The part of an offline registry update an offer is built from.
struct RegistryModelUpdate {
    QString modelID;
    QString modelName;
    std::optional<QString> modelDescription;
    ModelType modelType = ModelType::voice;
    qint64 availableRevision = 0;
};

/// Installs a registry update (the offline model registry implements it).
class ModeUpdateRegistry {
public:
    virtual ~ModeUpdateRegistry() = default;
    /// Throws what the installation throws.
    virtual QCoro::Task<> installUpdate(RegistryModelUpdate update) = 0;
};

/// Thrown when the mode an update names no longer exists.
class ModeUpdateMissingModeError : public DomainError {
public:
    explicit ModeUpdateMissingModeError(const QString& modeKey);
    QString modeKey;
};

/// An offer to move modes forward, shown on the cards of the modes list.
struct ModeUpdate {
    struct Presentation {
        QString modelID;
        QString title;
        QString description;
    };
    struct ReplaceVoiceModel {
        QString modeKey;
        QString modelID;
    };
    using Operation = std::variant<RegistryModelUpdate, ReplaceVoiceModel>;

    QString id;
    QString title;
    QString applyingTitle;
    Presentation presentation;
    ModeUpdateCriteria criteria;
    Operation operation;

    static ModeUpdate fromRegistryUpdate(const RegistryModelUpdate& update);
    /// Moves the mode off the retired Torvane voice model onto the K4 one.
    static ModeUpdate legacyVoiceModelMigration(const QString& modeKey);

    /// Main thread. Throws ModeUpdateMissingModeError or the registry's error.
    QCoro::Task<> apply(ModeUpdateRegistry& registry, ModeManager& modeManager) const;
};

} // namespace velm
