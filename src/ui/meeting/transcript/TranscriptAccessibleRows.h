#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QObject;

namespace velm {

/// The transcript's rows as assistive technologies were last told of them.
/// The list changes many times a second while a meeting records (a draft
/// row grows word by word, blocks enter, the played block moves on); a
/// screen reader is told at most once per row per frame, of the net change
/// since it was last told, and reads the rows as told until then, so what
/// it reads and what it heard agree. While no assistive technology listens
/// the rows are read fresh and nothing is sent. Main thread only.
class TranscriptAccessibleRows {
public:
    struct Row {
        qint64 id = 0;
        QString speaker; ///< Empty for an unattributed block.
        QString text;
        bool selected = false; ///< The block being played.
        bool operator==(const Row&) const = default;
    };
    struct Change {
        enum class Kind { created, destroyed, renamed, selected, unselected };
        int index = 0;
        Kind kind = Kind::created;
        bool operator==(const Change&) const = default;
    };
    using Reader = std::function<std::vector<Row>()>;

    static constexpr int kFrameMilliseconds = 16;

    /// `list` is the object whose accessible interface lists the rows;
    /// `read` gives the rows as they are now.
    TranscriptAccessibleRows(QObject* list, Reader read);
    TranscriptAccessibleRows(const TranscriptAccessibleRows&) = delete;
    TranscriptAccessibleRows& operator=(const TranscriptAccessibleRows&) = delete;

    /// The rows as last told.
    const std::vector<Row>& rows() const;
    /// The rows may have changed: tell of it on the next frame.
    void changed();
    /// Tells now what a frame would tell.
    void flush();

    /// What to tell when the rows go from `before` to `after`, index by
    /// index: removed rows from the last, while they can still be named,
    /// then renamed and (un)selected ones, then new ones.
    static std::vector<Change> changes(const std::vector<Row>& before, const std::vector<Row>& after);

private:
    void send(const Change& change) const;

    QObject* m_list;
    Reader m_read;
    mutable std::vector<Row> m_rows;
    /// Nothing has been told since the rows changed unheard: the next read
    /// starts afresh instead of announcing the difference.
    mutable bool m_stale = true;
    QTimer m_frame;
};

} // namespace velm
