#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <optional>

namespace velm {

/// Shadow pictures by size and look. A panel that grows line by line (notes
/// revealed as they are written) or animates leaves a picture for every size
/// it passed through: past a byte budget the least recently drawn go first,
/// so the cache holds about what is on screen. Main thread only.
class ShadowImageCache {
public:
    /// `budgetBytes` counts each picture's pixels at one logical pixel per
    /// pixel, so a high-density screen keeps as many pictures as a plain one.
    explicit ShadowImageCache(qsizetype budgetBytes);

    /// The picture kept under `key`, now the most recently drawn.
    std::optional<QImage> find(const QString& key);
    /// Keeps `image` under `key`, then drops the least recently drawn until
    /// the budget holds (the newest stays, however large).
    void insert(const QString& key, const QImage& image);

    /// The kept pictures' size, as the budget counts it.
    qsizetype bytes() const { return m_bytes; }
    int count() const { return int(m_index.size()); }

private:
    struct Entry {
        QString key;
        QImage image;
        qsizetype bytes = 0;
    };
    static qsizetype budgetedBytes(const QImage& image);

    qsizetype m_budget;
    qsizetype m_bytes = 0;
    std::list<Entry> m_entries; ///< most recently drawn first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace velm
