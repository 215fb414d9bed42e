#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The floating list of mention names: a frameless tool window that never
/// takes the keyboard focus (the editor keeps it; its keys reach the list
/// through the editor), rows of 24 points in the names' colours, the
/// highlighted one on a tinted rounded background. Main thread only.
class MentionPopup : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kMaxVisibleRows = 6;
    static constexpr int kWidth = 200;

    explicit MentionPopup(QWidget* owner);

    struct Row {
        QString name;
        QColor color; // invalid: the label colour
    };
    void setRows(const std::vector<Row>& rows, int highlighted);
    const std::vector<Row>& rows() const { return m_rows; }
    int highlighted() const { return m_highlighted; }
    /// The height for `count` rows: at most six shown, 4 points above and below.
    static int heightFor(int count) { return std::min(count, kMaxVisibleRows) * kRowHeight + 8; }

    /// A click on a shown row.
    std::function<void(const QString& name)> onRowClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<Row> m_rows;
    int m_highlighted = 0;
};

} // namespace velm
