#pragma once

#include <QLabel>

namespace velm {

class MeetingViewModel;

/// One line in the notes panes saying that the user's edits could not be
/// stored, while that is so (the text stays on screen); hidden otherwise.
/// Main thread only.
class MeetingEditsSaveErrorLine : public QLabel {
    Q_OBJECT
public:
    explicit MeetingEditsSaveErrorLine(MeetingViewModel& model, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    MeetingViewModel& m_model;
};

} // namespace velm
