#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class ShareAccessSegment;
class ShareFrameClock;
class ShareLinkSegment;
class PanelEnvironment;

/// The share sheet's link section: the link row (the access segment, 2
/// points, the link button; at least 288 wide and 48 high) and, when there
/// is one, the error line in red under it. Main thread only.
class ShareLinkSection : public WidgetBase {
    Q_OBJECT
public:
    ShareLinkSection(ShareFrameClock& clock, const QString& sharePrefix, PanelEnvironment& panels,
                     QWidget* parent = nullptr);

    ShareAccessSegment& accessSegment() const { return *m_access; }
    ShareLinkSegment& linkSegment() const { return *m_link; }
    QLabel& errorLine() const { return *m_error; }
    void setError(const QString& message);

private:
    ShareAccessSegment* m_access;
    ShareLinkSegment* m_link;
    QLabel* m_error;
};

} // namespace velm
