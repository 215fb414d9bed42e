#pragma once

#include "catalog/Model.h"
#include "modes/Mode.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

class ModeManager;
class TierModelLookup;

/// The mode editor's working copy of one mode. Every change of an existing
/// mode is saved at once through the mode store, with the rules that keep
/// related fields consistent applied first; a mode being created is never
/// saved here. A failed save keeps the edits and says why until a later save
/// succeeds. Main thread only.
class ModeEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
public:
    /// As a page of the modes list, inside the dictation page, or as the
    /// meeting settings (whose mode stays a meeting mode whatever its models).
    enum class Presentation { mode, dictation, meeting };
    /// The mode's auto paste as offered: follow the global setting, on or off.
    enum class AutoPasteOption { useDefault, on, off };

    static constexpr auto kSpeakerSeparationModelID = "nemotron3-fast32-fp16-v1";
    static constexpr auto kSmallLocalLanguageModelID = "k4-mini";
    static constexpr auto kDefaultLanguageModelID = "kl-4";

    struct Dependencies {
        ModeManager& modes;
        const TierModelLookup& lookup;
        /// Starts the download of a catalogue model; null: nothing starts.
        std::function<void(const QString& modelID)> startDownload;
    };

    ModeEditorSession(Dependencies dependencies, Mode mode, bool isNewMode, Presentation presentation,
                      QObject* parent = nullptr);

    const Mode& mode() const { return m_mode; }
    bool isNewMode() const { return m_isNewMode; }
    Presentation presentation() const { return m_presentation; }
    /// "Could not save this mode: ..." while the last save failed.
    QString saveError() const { return m_saveError; }

    /// Replaces the working copy; the consistency rules follow and the result
    /// is saved when it differs (and the mode is not being created).
    void update(const Mode& next);
    void edit(const std::function<void(Mode&)>& change);
    /// Stores a typed name only when it differs from the name shown, so an
    /// untouched localised name never replaces the stored one.
    void setName(const QString& text);
    /// The mode was created and stored by its first save elsewhere.
    void adoptCreatedMode(const Mode& created);

    AutoPasteOption autoPasteOption() const { return autoPasteOptionOf(m_mode.autoPaste); }
    void setAutoPasteOption(AutoPasteOption option);

    /// The voice model row's title: the model's name; a model known to the
    /// catalogue but hidden here adds "Not available on this computer".
    QString voiceModelTitle() const;

    /// The working copy after the rules that follow a change from `before`;
    /// `startsSpeakerModel` tells whether speaker separation was just turned on.
    static Mode consistent(const Mode& before, Mode after, Presentation presentation, const TierModelLookup& lookup,
                           bool* startsSpeakerModel = nullptr);

    /// The voice models whose realtime output cannot be combined with
    /// speaker separation: the local Parakeet models and cloud Scribe.
    static bool realtimeExcludesSpeakers(const QString& voiceModelID);

    static QString autoPasteRaw(AutoPasteOption option);
    static std::optional<AutoPasteOption> autoPasteFromRaw(const QString& raw);
    static AutoPasteOption autoPasteOptionOf(std::optional<bool> autoPaste);
    static std::optional<bool> autoPasteValue(AutoPasteOption option);

signals:
    void modeChanged();
    void saveErrorChanged();

private:
    void save();

    Dependencies m_deps;
    Mode m_mode;
    bool m_isNewMode;
    Presentation m_presentation;
    QString m_saveError;
};

} // namespace velm
