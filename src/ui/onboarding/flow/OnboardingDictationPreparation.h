#pragma once

#include "catalog/Model.h"
#include "modes/Mode.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

namespace velm {

class ModeManager;
class ModelManager;
class OnboardingModelDownloads;
class OrganizationPolicySource;

/// What the set-up step reads and changes: the modes, the catalogue, the
/// downloads, the organisation policy (the account's cached copy) and
/// whether an account key of the product's service is stored.
struct OnboardingDictationSources {
    ModeManager& modes;
    ModelManager& models;
    OnboardingModelDownloads& downloads;
    /// Null: no organisation.
    const OrganizationPolicySource* policy = nullptr;
    /// Null: never.
    std::function<bool()> productAccountStored;
    /// The user's preferred system languages; null: the system's.
    std::function<QStringList()> preferredLanguages;
    /// Calls `changed` (in `receiver`'s context) whenever the account's data
    /// change; may be empty.
    std::function<void(QObject* receiver, std::function<void()> changed)> observeAccount;
};

/// The rules of the onboarding's set-up step: which voice model the
/// "Default" mode gets, the download of a local one, and the re-targeted
/// meeting mode. Nothing defaults to the product's own service without an
/// account key; without one the Default mode takes the local whisper.cpp
/// model when this build runs it, else a speech model of the user's own.
/// An organisation that requires local processing blocks the practice: the
/// local pair it asks for cannot run here. Main thread only.
class OnboardingDictationPreparation : public QObject {
    Q_OBJECT
public:
    enum class Plan { productCloud, localModel, ownModel, blocked };
    enum class State { preparing, downloading, speechEngineChoice, blocked, failed, ready };

    static constexpr double kDownloadTimeoutSeconds = 300;
    static constexpr auto kProductVoiceModelID = "kv-4";
    static constexpr auto kProductLanguageModelID = "kl-4";

    /// Null `sources`: no account, no local engine, nothing changed; the
    /// step offers the speech-engine choice.
    explicit OnboardingDictationPreparation(OnboardingDictationSources* sources, QObject* parent = nullptr);
    ~OnboardingDictationPreparation() override;

    /// Derived anew at every call.
    Plan plan() const;
    State state() const { return m_state; }
    int attempt() const { return m_attempt; }
    /// The local models the Default mode waits for; empty unless the plan
    /// is the local model.
    QList<Model> downloadList() const;
    double downloadStatus(const Model& model) const;
    OnboardingDictationSources* sources() const { return m_sources; }

    /// Runs the preparation for the current plan; a running one is dropped.
    void start();
    /// "Try again": the next attempt.
    void retry();
    /// The account changed: starts again when the plan or the policy did.
    void reevaluate();
    /// Leaving the step before it is ready stops the local downloads.
    void cancelLocalDownloads();
    /// The ids of the voice models listed now (before the choice's form saves).
    QStringList voiceModelIDs() const;
    /// The choice's form saved a model: the Default mode takes the first
    /// voice model not in `before`, and the practice follows.
    void adoptSavedVoiceModel(const QStringList& before);

    /// A copy of `active` as the Default mode: only the name, the type, the
    /// voice and language models and the language change.
    static Mode makeDefaultMode(const Mode& active, ModeType type, const QString& voiceModelID, const QString& language,
                                const QString& languageModelID);

signals:
    void stateChanged();
    void progressChanged();

private:
    QString identity() const;
    bool cloudAllowed() const;
    bool accountStored() const;
    bool voiceModelUsable(const QString& id) const;
    QStringList preferredLanguages() const;
    /// Saves the Default mode on `voiceModelID` and re-targets the meeting mode.
    void applyModes(Plan plan, const QString& voiceModelID);
    static QCoro::Task<> download(QPointer<OnboardingDictationPreparation> self,
                                  QPointer<OnboardingModelDownloads> downloads, QList<Model> models, int generation);
    void finishDownload(int generation, const QString& failure);
    void setState(State state);

    OnboardingDictationSources* m_sources;
    State m_state = State::preparing;
    int m_attempt = 0;
    int m_generation = 0;
    QString m_identity;
    /// The local models of the running download.
    QList<Model> m_downloading;
    QPointer<OnboardingModelDownloads> m_downloadsObject;
};

} // namespace velm
