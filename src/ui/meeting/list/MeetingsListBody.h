#pragma once

#include "history/Recording.h"

#include <QList>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

class MeetingRow;

/// The day sections of the meetings list: a day label, then one row per
/// meeting of that day. Rows are made lazily: only as far as the visible
/// part reaches, plus half a screen, and more as the list scrolls. A new
/// set of groups that continues the one shown (the next page) keeps the
/// rows already made. Main thread only.
class MeetingsListBody : public WidgetBase {
    Q_OBJECT
public:
    struct RowFactory {
        /// Makes the row for a recording, parented to the body.
        std::function<MeetingRow*(const Recording&, QWidget* parent)> make;
    };
    MeetingsListBody(RowFactory factory, QWidget* parent = nullptr);

    /// The groups to show; `rebuild` drops every row made (a new search, a
    /// new highlight), else rows that still fit are kept.
    void setGroups(const QList<RecordingDateGroup>& groups, bool rebuild);
    /// Makes rows until they reach `bottom` (the body's own coordinates) and
    /// half a screen further.
    void revealTo(int bottom, int screen);

    int itemCount() const { return int(m_items.size()); }
    int createdCount() const { return int(m_created.size()); }
    QList<MeetingRow*> rows() const;
    /// The section labels' texts made so far, in order.
    QStringList sectionTitles() const;

private:
    struct Item {
        QString key;
        bool header = false;
        QDate date;
        Recording recording;
    };
    QWidget* makeItem(const Item& item);
    void placeInTabOrder();
    /// Whether a row made for `shown` still tells what `loaded` holds.
    static bool showsTheSame(const Recording& shown, const Recording& loaded);

    RowFactory m_factory;
    QVBoxLayout* m_stack;
    QList<Item> m_items;
    QList<QWidget*> m_created;
    QList<int> m_heights;
    int m_revealBottom = 0;
    int m_revealScreen = 0;
};

} // namespace velm
