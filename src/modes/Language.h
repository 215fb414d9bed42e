#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velm {

/// One spoken language offered for dictation.
struct Language {
    QString id;               ///< The code stored in modes and sent to the engines.
    QString name;             ///< English name.
    QString vocabularyString; ///< Leads into a list of names and words; empty for "auto".

    bool operator==(const Language&) const = default;

    /// The full table, "auto" among it. Any thread.
    static const QList<Language>& all();
    /// The entry with exactly this code, else the English entry.
    static Language find(const QString& code);
    /// The entry of `available` that best fits the user's preferred system
    /// languages (most preferred first); then "auto", then "en", then the
    /// first entry; the English entry for an empty list.
    static Language bestMatch(const QStringList& preferred, const QList<Language>& available);
    /// The table's codes for one system language identifier ("zh-Hant-HK" gives
    /// zh-TW then zh; "nb" gives no; "en-GB" gives en).
    static QStringList candidateCodes(const QString& identifier);

    /// The name shown in an interface whose language is `interfaceLanguage`
    /// (a locale identifier; empty or "en": the stored English name).
    QString localizedName(const QString& interfaceLanguage) const;
    /// The transcription prompt that leads the engine to `words`: the entry's
    /// sentence, one space, the words joined by ", ", and a full stop.
    static QString vocabularyHint(const QString& code, const QStringList& words);

    /// Offered for the Deepgram Nova voice models.
    static const QList<Language>& deepgramNovaLanguages();
    /// Offered for the argmax engine's models.
    static const QList<Language>& argmaxEngineLanguages();
    /// Offered for the Cohere Transcribe models.
    static const QList<Language>& cohereLanguages();
};

} // namespace velm
