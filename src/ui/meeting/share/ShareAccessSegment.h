#pragma once

#include "meeting/share/MeetingShareRecords.h"
#include "ui/pickers/VelmoPicker.h"

namespace velm {

class ShareHoverFill;

/// The access segment of the share sheet's link row: the pickers' menu of
/// who may view the link, whose closed face is the current access's symbol
/// and an up-down chevron on the leading segment shape, 48 points square.
/// A choice is reported by `accessChosen`; the shown selection follows the
/// link tasks' state, never the click itself. Main thread only.
class ShareAccessSegment : public VelmoPicker {
    Q_OBJECT
public:
    static constexpr qreal kSide = 48;

    explicit ShareAccessSegment(QWidget* parent = nullptr, PanelEnvironment& environment = PanelEnvironment::shared());

    /// The choices and their labels (the organisation's name included).
    void setChoices(const QList<MeetingShareAccess>& options, const QString& organizationName);
    /// Shows `access` without reporting it.
    void showAccess(MeetingShareAccess access);
    MeetingShareAccess shownAccess() const;
    QString organizationName() const { return m_organization; }
    const ShareHoverFill& hoverFill() const { return *m_hover; }

    QSize sizeHint() const override { return {int(kSide), int(kSide)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void accessChosen(MeetingShareAccess access);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShareHoverFill* m_hover;
    QString m_organization;
    bool m_showing = false;
};

} // namespace velm

Q_DECLARE_METATYPE(velm::MeetingShareAccess)
