#pragma once

#include "cloud/CalendarServiceSource.h"

#include <QObject>

namespace velm {

struct CloudServices;
struct CoreServices;

/// The application's calendar service as the views find it: made when the
/// calendar signal is on at launch, or when a view turns it on. Owned by
/// the cloud services. Main thread only.
class CloudCalendarSource final : public QObject, public CalendarServiceSource {
    Q_OBJECT
public:
    CloudCalendarSource(CloudServices& cloud, CoreServices& core);

    CalendarService* calendarService() const override;
    QCoro::Task<CalendarService*> openCalendarService() override;
    QString calendarFolder() const override;

    /// The cloud services made the service, or will not make one any more.
    void serviceSettled();

signals:
    void settled();

private:
    CloudServices& m_cloud;
    CoreServices& m_core;
};

} // namespace velm
