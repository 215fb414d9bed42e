#pragma once

#include <QString>

namespace velm {

/// Tells personal, place and organisation names apart from ordinary words.
class NameTagger {
public:
    virtual ~NameTagger() = default;

    /// Whether any word of `text` (punctuation and white space left out) is a
    /// name. Any thread.
    virtual bool containsName(const QString& text) const = 0;
};

/// The process's tagger: the system word list, loaded on first use.
const NameTagger& defaultNameTagger();

} // namespace velm
