#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MeetingToastModel;
class MeetingToastSplitButton;

/// The toast card for a model: the application icon, a heading and a
/// subtitle on one line each, and the action area, on the toast surface.
/// The scheduled toast's start text and the ended toast's countdown are
/// refreshed every second. Clicks become the model's actions. Main thread only.
class MeetingToastView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kIconBox = 40;
    static constexpr int kIconDrawn = 50;
    static constexpr int kTextMaxWidth = 240;

    MeetingToastView(MeetingToastModel& model, MeetingToastEnvironment environment, QWidget* parent = nullptr);
    ~MeetingToastView() override;

    QString heading() const { return m_heading; }
    QString subtitle() const { return m_subtitle; }
    /// What assistive technologies read for the heading.
    QString accessibleHeading() const { return m_accessibleHeading; }
    MeetingToastSplitButton& actionButton() const { return *m_button; }
    /// The width the heading takes in the card.
    qreal headingWidth() const;
    /// Draws the card without a see-through fill (nothing composes windows).
    void setOpaqueSurface(bool opaque);

    QSize sizeHint() const override;

    /// The primary click: one log line, then the join action while the user
    /// has not joined yet, else the primary action.
    void primaryClick();
    /// A record-menu or ended-menu choice.
    void choose(const MeetingToastMenuKind& kind);

signals:
    void sizeHintChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont headingFont() const;
    QFont subtitleFont() const;
    void rebuild();
    void refreshTexts();
    void scheduleTick();
    void layoutButton();
    qreal textColumnWidth() const;

    MeetingToastModel& m_model;
    MeetingToastEnvironment m_environment;
    MeetingToastSplitButton* m_button;
    QString m_heading;
    QString m_subtitle;
    QString m_accessibleHeading;
    bool m_opaque = false;
    std::shared_ptr<DelayScheduler::Handle> m_tick;
};

} // namespace velm
