#pragma once

#include "modes/ModeShortcutConfig.h"
#include "modes/ModeTypes.h"
#include "modes/PlaybackSuppression.h"
#include "modes/PromptExample.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

/// The built-in prompts a mode can select; their texts belong to the
/// language-model processing.
enum class BuiltInPrompt { product, message, formalMessage, email, note, meeting };

/// Where the prompt texts come from when a mode's effective prompt is built.
struct PromptTexts {
    std::function<QString(BuiltInPrompt)> content;
    std::function<QString(Tone)> toneInstruction;
};

/// One dictation profile, stored as modes/<key>.json with the field names as
/// keys. A plain value; equal when every field is equal.
struct Mode {
    QString key;
    QString name;
    QString iconName;
    QString description;
    ModeType type = ModeType::voice;
    QString voiceModelID;
    QString language;
    bool translateToEnglish = false;
    bool literalPunctuation = false;
    bool realtimeOutput = false;
    QString languageModelID;
    std::optional<Tone> tone;
    QString prompt;
    QList<PromptExample> promptExamples;
    QString contextTemplate;
    bool useSystemAudio = false;
    bool diarize = false;
    std::optional<PlaybackSuppression> playbackBehavior;
    bool contextFromSelection = false;
    bool contextFromClipboard = false;
    bool contextFromActiveApplication = false;
    QStringList activationApps;
    QStringList activationSites;
    QString script;
    bool scriptEnabled = false;
    std::optional<bool> autoPaste;
    bool autocapitalizeInsert = true;
    std::optional<ModeShortcutConfig> shortcut;
    int version = 1;
    /// Stored values this version cannot read ("playbackBehavior" with an
    /// unknown raw value, "autoPaste" that is not a boolean), by key: the
    /// field reads as absent and the value is written back unchanged until
    /// the field is set (a file synced from a newer version keeps them).
    QJsonObject unreadableValues;

    /// Sets the playback behaviour and forgets an unreadable stored one.
    void setPlaybackBehavior(std::optional<PlaybackSuppression> behavior);
    /// Sets auto paste and forgets an unreadable stored value.
    void setAutoPaste(std::optional<bool> value);

    bool operator==(const Mode&) const = default;

    /// The constant default record: every field a mode file lacks comes from it.
    static const Mode& builtInDefault();

    /// The stored form; optional fields are left out when absent.
    QJsonObject toJson() const;
    /// Reads a stored mode; older keys are still understood. Throws a
    /// DomainError for a value that is not an object, a wrong JSON type or an
    /// unknown enumeration value.
    static Mode fromJson(const QJsonValue& value);

    /// False for voice modes; otherwise whether a language model is set.
    bool usesLanguageModel() const;
    QString resolvedIconName() const;
    std::optional<BuiltInPrompt> builtInPrompt() const;
    bool offersTone() const;
    /// The small local model takes its tone another way.
    bool supportsTone() const;
    std::optional<Tone> effectiveTone() const;
    /// The text sent to the language model: the tone instruction (when
    /// supported) and the base prompt.
    QString effectivePrompt(const PromptTexts& texts) const;

    /// The same mode switched to another type (name, language model and
    /// starter instructions follow).
    Mode withType(ModeType newType) const;

    /// How a stored mode name is shown: built-in names localised, others as
    /// they are.
    static QString displayName(const QString& name, std::optional<ModeType> type = std::nullopt,
                               const std::optional<QLocale>& locale = std::nullopt);
    /// The starter instructions of a new custom mode.
    static QString customInstructionsStarter();
};

} // namespace velm

Q_DECLARE_METATYPE(velm::Mode)
