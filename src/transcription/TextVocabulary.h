#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// The text side of the user's vocabulary: replaces words that closely
/// resemble a term by the term as the user wrote it. The vocabulary engine
/// provides the implementation; a prepared instance is immutable, so any
/// thread may use it.
class TextVocabulary {
public:
    /// One replacement: the piece of text replaced and the term put in its place.
    struct Swap {
        QString replaced;
        QString term;
        bool operator==(const Swap&) const = default;
    };
    struct Correction {
        QString text;
        QList<Swap> swaps;
    };

    virtual ~TextVocabulary() = default;
    /// No ratio: the vocabulary's default minimum ratio applies.
    virtual Correction correctWithSwaps(const QString& text, std::optional<int> minRatio = std::nullopt) const = 0;
    /// The same correction, returning the text and the number of replacements.
    virtual std::pair<QString, int> correctCountingReplacements(const QString& text,
                                                                std::optional<int> minRatio = std::nullopt) const;
};

/// Prepares a vocabulary for a term list (with the default configuration).
using TextVocabularyFactory = std::function<std::shared_ptr<const TextVocabulary>(const QStringList& terms)>;

} // namespace velm
