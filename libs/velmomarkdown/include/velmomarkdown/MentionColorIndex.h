#pragma once

#include "velmomarkdown/ThemeColor.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace velmomarkdown {

/// Mention names with their colours, found by their case-folded form: a
/// meeting may have a hundred thousand speakers, too many to try one by one
/// at every at sign. Built once, then only read (any thread).
class MentionColorIndex {
public:
    /// The first colour given to a name (ignoring case) stays.
    void insert(const QString& name, ThemeColor colour);
    bool isEmpty() const { return m_colours.isEmpty(); }
    qsizetype size() const { return m_colours.size(); }
    /// The lengths (UTF-16 units) of the names, longest first, each once.
    const std::vector<int>& lengthsLongestFirst() const { return m_lengths; }
    /// The colour of the name that `candidate` is, ignoring case; none when it is no name.
    const ThemeColor* find(QStringView candidate) const;

private:
    static QString folded(QStringView text);

    QHash<QString, ThemeColor> m_colours;
    std::vector<int> m_lengths;
};

} // namespace velmomarkdown
