#pragma once

#include "ui/agent/ChatSurfaceContent.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

/// One numbered choice: its text, then its number as a key cap, or a check
/// mark once chosen. Accessible as a push button named by its text; in a
/// multi-select question as a check box, checked once chosen.
class OptionRowButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;

    OptionRowButton(const ChatOption& option, QWidget* parent = nullptr);
    void setState(bool selected, bool focused, bool last);
    void setMultiSelect(bool multiSelect);
    /// The text and its key cap fade with the surface's text (0 to 1).
    void setTextOpacity(double opacity);
    double textOpacity() const { return m_textOpacity; }
    const ChatOption& option() const { return m_option; }
    bool isSelected() const { return m_selected; }
    bool isLast() const { return m_last; }
    bool isHighlighted() const { return m_focused || underMouse(); }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ChatOption m_option;
    bool m_selected = false;
    bool m_focused = false;
    bool m_last = false;
    double m_textOpacity = 1;
};

/// The numbered choices of a permission request or a question, one
/// full-width row each; a click reports the option's number. Main thread only.
class OptionButtonsRow : public WidgetBase {
    Q_OBJECT
public:
    explicit OptionButtonsRow(QWidget* parent = nullptr);

    void setOptions(const QList<ChatOption>& options, bool multiSelect, const QSet<QString>& selectedLabels,
                    int focusIndex);
    QList<OptionRowButton*> rows() const { return m_rows; }
    void setTextOpacity(double opacity);
    /// 28 points per option plus 6; 0 without options.
    int contentHeight() const;

signals:
    void optionSelected(int id);

private:
    QVBoxLayout* m_layout;
    QList<ChatOption> m_options;
    QList<OptionRowButton*> m_rows;
};

/// A one-line strip above the message: "2 of 5" and one dash per entry. A
/// question strip's dashes are buttons; a permission strip's are not.
class InlineProgressStrip : public WidgetBase {
    Q_OBJECT
public:
    struct Dash {
        bool bright = false;
        bool accent = false;
    };

    explicit InlineProgressStrip(QWidget* parent = nullptr);

    /// A question set: bright dashes for the current and the answered questions.
    void showQuestions(int count, int currentIndex, const QMap<int, QSet<QString>>& answers);
    /// A permission batch: the current one bright, replied ones in the accent colour.
    void showPermissions(int currentIndex, const QMap<QString, QString>& replies, const QList<PermissionData>& batch);

    QString positionText() const;
    const QList<Dash>& dashes() const { return m_dashes; }
    bool dashesClickable() const { return m_clickable; }
    /// The dash of entry `index`, in the strip's coordinates.
    QRectF dashRect(int index) const;
    QSize sizeHint() const override { return {200, 20}; }

signals:
    void questionChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_count = 0;
    int m_current = 0;
    QList<Dash> m_dashes;
    bool m_clickable = false;
};

} // namespace velm
