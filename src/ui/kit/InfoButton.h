#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A link row under an info button's text, running the caller's action.
struct InfoButtonAction {
    QString title;
    std::function<void()> perform;
};

/// A small symbol button that explains a setting in place: a click opens a
/// popover with the text beside the button (at its trailing edge), a second
/// click closes it, as does a click elsewhere. The "info.circle" kind can
/// carry an action row (which closes the popover, then runs the action) and
/// an optional fixed width; the "questionmark.circle" kind (`questionMark`)
/// shows only the text, 300 points wide.
class InfoButton : public ButtonBase {
    Q_OBJECT
public:
    /// Help texts up to this long are the button's name; longer ones its description.
    static constexpr int kBriefNameLength = 40;

    InfoButton(const QString& text, std::optional<int> width = std::nullopt,
               std::optional<InfoButtonAction> action = std::nullopt, QWidget* parent = nullptr);
    /// The question-mark kind.
    static InfoButton* questionMark(const QString& text, QWidget* parent = nullptr);

    /// What the help is about ("Dictation shortcut"): the button is then
    /// named "Help: <subject>" and described by its text. Unset, the
    /// subject is the label just before the button in its row.
    void setSubject(const QString& subject);

    bool isInfoDisplayed() const { return m_popover && m_popover->isVisible(); }
    QWidget* popover() const { return m_popover; }

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void toggle();
    void open();
    /// The text of the label before the button in the innermost layout
    /// that holds it; empty when there is none.
    QString labelBeside() const;
    void applyName();

    QString m_text;
    std::optional<int> m_width;
    std::optional<InfoButtonAction> m_action;
    QString m_symbol = QStringLiteral("info.circle");
    bool m_questionMark = false;
    QPointer<QWidget> m_popover;
    QString m_subject;
    bool m_subjectGiven = false;
    QString m_appliedName; ///< the name this button gave itself last
};

} // namespace velm
