#pragma once

#include "ui/meeting/toolbar/MeetingActionsMenu.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include <QWidget>

namespace velm {

class PickerRowLabel;

/// The content of the toolbar's template and actions menus: one row label a
/// row, 1.5 points apart, a separator over the second section, on a rounded
/// surface. Rows that cannot be chosen are dimmed to 0.4. Main thread only.
class MeetingMenuContent : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QString icon;
        bool checked = false;
        bool enabled = true;
        bool separatorAbove = false;
    };

    explicit MeetingMenuContent(const QList<Entry>& entries, QWidget* parent = nullptr);

    static QList<Entry> entries(const QList<MeetingTemplateMenu::Row>& rows);
    static QList<Entry> entries(const QList<MeetingActionsMenu::Row>& rows);

    QList<PickerRowLabel*> rowLabels() const { return m_rows; }

signals:
    /// The row at `index` was clicked.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<PickerRowLabel*> m_rows;
    QList<int> m_separatorRows;
};

} // namespace velm
