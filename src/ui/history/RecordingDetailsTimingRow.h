#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

/// One row of the details sheet's timing card: an icon, a title on one line
/// and a value at the trailing edge. Both texts keep their whole width when
/// they fit side by side; when they do not (a long translation of a
/// duration, a long device name) the value wraps between its words onto
/// more lines, and only a title too long for what is left is elided, its
/// whole text then its tooltip. Main thread only.
class RecordingDetailsTimingRow final : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12;

    /// Takes the three widgets over; `title` and `value` keep their fonts.
    RecordingDetailsTimingRow(QWidget* icon, QLabel* title, QLabel* value, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* valueLabel() const { return m_value; }
    QString titleText() const { return m_titleText; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Places {
        QRect icon;
        QRect title;
        QRect value;
        bool titleElided = false;
        int height = 0;
    };
    Places placesFor(int width) const;
    void place();

    QWidget* m_icon;
    QLabel* m_title;
    QLabel* m_value;
    QString m_titleText;
};

} // namespace velm
