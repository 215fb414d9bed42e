#pragma once

#include "ui/text/ResizingTextView.h"

#include <functional>

namespace velm {

/// What the owner of a meeting title hands it on every update.
struct MeetingTitleInputs {
    QString text;
    bool readOnly = false;
    bool isEditable = true;
    double fontSize = 19.5;
    QString placeholder;
    /// The document the title belongs to; a change means another meeting.
    QString identity;
    /// Return or Tab: the owner moves the focus on to the notes (or not, while locked).
    std::function<void()> onMoveToNotes;
    /// The user clicked into the title.
    std::function<void()> onFocus;
};

/// The large borderless title at the top of a notes column: a heading that
/// edits in place, wraps to at most three lines and ends the last with an
/// ellipsis while it has no focus. Return and Tab end editing and hand the
/// focus on; Shift+Return breaks the line. A title changed by the model is
/// shown unless the user is typing in it. Main thread only.
class MeetingTitleField : public ResizingTextView {
    Q_OBJECT
public:
    explicit MeetingTitleField(QWidget* parent = nullptr);

    void applyInputs(const MeetingTitleInputs& inputs);
    /// The name a screen reader says for the field ("Meeting title"): its
    /// placeholder or text change, this stays.
    void setFieldName(const QString& name);
    const MeetingTitleInputs& inputs() const { return m_inputs; }
    /// Text still being composed in an input method becomes typed text.
    void commitComposition();

    static constexpr int kLineLimit = 3;
    /// Longer titles show their start and are not edited here.
    static constexpr int kLongestShownTitle = 4000;
    static QString shortenedTitle(const QString& title);
    /// True while a title hands the focus on because Tab was pressed in it:
    /// the field that takes the focus then was reached by Tab, as if walked to.
    static bool isHandingOnByTab();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool moveToNotes(bool byTab);

    MeetingTitleInputs m_inputs;
    QString m_identity;
};

} // namespace velm
