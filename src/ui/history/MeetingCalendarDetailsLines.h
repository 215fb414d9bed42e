#pragma once

#include <QRectF>

#include <optional>

namespace velm {

/// Where a calendar card's parts stand, in the card's own coordinates: the
/// whole card, its title text and its names text. The tour lands its flying
/// lines on them; they are known while the lines are still invisible. A part
/// the card does not show is absent. A plain value; any thread.
struct MeetingCalendarDetailsLines {
    enum class Line { card, title, names };

    std::optional<QRectF> card;
    std::optional<QRectF> title;
    std::optional<QRectF> names;

    std::optional<QRectF> line(Line which) const
    {
        switch (which) {
        case Line::card: return card;
        case Line::title: return title;
        case Line::names: return names;
        }
        return std::nullopt;
    }
    bool isEmpty() const { return !card && !title && !names; }
    bool hasAll() const { return card && title && names; }
    /// The same parts moved by `offset` (into a caller's coordinates).
    MeetingCalendarDetailsLines translated(QPointF offset) const
    {
        MeetingCalendarDetailsLines moved;
        if (card)
            moved.card = card->translated(offset);
        if (title)
            moved.title = title->translated(offset);
        if (names)
            moved.names = names->translated(offset);
        return moved;
    }
    bool operator==(const MeetingCalendarDetailsLines&) const = default;
};

} // namespace velm
