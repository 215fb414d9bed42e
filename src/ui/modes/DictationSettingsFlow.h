#pragma once

#include "catalog/ProcessingTier.h"
#include "modes/Language.h"
#include "modes/Mode.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

class ModeEditorSession;
class ModeManager;
class ProcessingTierSelector;
class TierModelDownloads;
class TierModelLookup;
class UserDefaults;

/// The rules of the Transcribe page's language row and Cloud | Offline
/// switch for the mode being edited: the languages offered, choosing a
/// language or a tier (downloading the tier's local models first), and
/// seeding the language once from the system's. The meeting settings use
/// the same rules with the meeting pairs, which do not depend on the
/// language. A tier download may end after the page is gone: its result
/// then goes to the stored mode, by key, through the mode store. Main
/// thread only.
class DictationSettingsFlow : public QObject {
    Q_OBJECT
public:
    static constexpr auto kLanguageSeededKey = "dictationLanguageSeeded";

    /// Which model pair stands for a tier: a dictation mode's, chosen by
    /// language, or the meeting mode's.
    enum class TierPairs { dictation, meeting };

    /// The selector, the downloads, the lookup and the store outlive the
    /// page (a download may end after it); the editor is the page's.
    struct Dependencies {
        ModeEditorSession& editor;
        ModeManager& modes;
        const TierModelLookup& lookup;
        ProcessingTierSelector& selector;
        TierModelDownloads& downloads;
        UserDefaults& defaults;
        /// Null: every tier is allowed.
        std::function<bool(ProcessingTier)> allowedByOrganization;
        /// The user's preferred languages; null: none.
        std::function<QStringList()> preferredLanguages;
        TierPairs pairs = TierPairs::dictation;
        /// A tier download that ended after the page was gone moved the
        /// stored mode; called with the mode as saved. Null: nothing more.
        std::function<void(const Mode&)> storedModeMoved;
    };

    explicit DictationSettingsFlow(Dependencies dependencies, QObject* parent = nullptr);

    ProcessingTier currentTier() const;
    /// The current tier when the mode uses exactly its models (meeting
    /// pairs: its voice model); else none.
    std::optional<ProcessingTier> matchingTier() const;
    QList<Language> languageOptions() const;
    /// The option's name, or "Unknown" for an id the options lack.
    QString languageName(const QString& id) const;
    /// Whether this build can run the tier's models.
    bool tierRunsHere(ProcessingTier tier) const;

    void selectLanguage(const QString& id);
    void selectTier(ProcessingTier tier, const QString& language);
    void applyTier(ProcessingTier tier, const QString& language);
    /// Once per user account: moves a mode still on "en" to the system's
    /// language where its tier offers it.
    void seedLanguage();

private:
    Dependencies m_deps;
};

} // namespace velm
