#pragma once

#include "util/NameTagger.h"

#include <QSet>
#include <QStringList>

#include <mutex>

namespace velm {

/// Linux has no name tagger, so names come from a word list: a word is a name
/// when the list holds it capitalised (or as written, for "NASA" or
/// "McDonald") and does not hold its lower-case form.
class WordListNameTagger final : public NameTagger {
public:
    /// Debian's wamerican list.
    static constexpr const char* kSystemWordListPath = "/usr/share/dict/american-english";

    /// The list is read once, on the first question. A missing or unreadable
    /// list is logged and then nothing counts as a name.
    explicit WordListNameTagger(QString wordListPath = QString::fromLatin1(kSystemWordListPath));

    bool containsName(const QString& text) const override;

    /// One word, without punctuation around it.
    bool isName(const QString& word) const;

    /// Word tokens of a text: runs of letters, numbers and apostrophes, with
    /// apostrophes at the ends dropped.
    static QStringList wordTokens(const QString& text);

private:
    void loadOnce() const;

    QString m_path;
    mutable std::once_flag m_loaded;
    mutable QSet<QString> m_words;
};

} // namespace velm
