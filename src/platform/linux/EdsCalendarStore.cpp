// GLib's headers name struct fields "signals"; they come before any Qt header
// so that Qt's keyword macros cannot rewrite them.
#include "platform/linux/EdsLibrary.h"

#include "platform/linux/EdsCalendarStore.h"

#include "util/Logger.h"
#include "util/OneShotEvent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMetaObject>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>

namespace velm {

namespace {

/// The library, loaded by the time a store exists (open() checks it).
const EdsLibrary& eds()
{
    return *EdsLibrary::load();
}

/// A GLib object reference released on scope exit.
template <typename T> struct GObjectRef {
    T* object = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* owned) : object(owned) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    GObjectRef(GObjectRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }
    ~GObjectRef()
    {
        if (object)
            g_object_unref(object);
    }
    T* get() const { return object; }
};

QString errorText(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

QString addressOf(const char* value)
{
    QString address = QString::fromUtf8(value).trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address = address.mid(7);
    return address.toLower();
}

std::optional<QString> textOrNone(const char* value)
{
    if (!value || !*value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

/// An instance time as an absolute moment. Dates (all-day events) and floating
/// times are the user's wall clock.
QDateTime toDateTime(ICalTime* time)
{
    if (!time)
        return {};
    gint year = 0, month = 0, day = 0;
    eds().i_cal_time_get_date(time, &year, &month, &day);
    const QDate date(year, month, day);
    if (eds().i_cal_time_is_date(time))
        return QDateTime(date, QTime(0, 0));
    if (eds().i_cal_time_is_utc(time))
        return QDateTime::fromSecsSinceEpoch(eds().i_cal_time_as_timet(time), QTimeZone::utc());
    if (ICalTimezone* zone = eds().i_cal_time_get_timezone(time))
        return QDateTime::fromSecsSinceEpoch(eds().i_cal_time_as_timet_with_zone(time, zone), QTimeZone::utc());
    return QDateTime(date, QTime(eds().i_cal_time_get_hour(time), eds().i_cal_time_get_minute(time),
                                 eds().i_cal_time_get_second(time)));
}

QList<CalendarStoreAttendee> attendeesOf(ICalComponent* component, const QStringList& ownAddresses)
{
    QList<CalendarStoreAttendee> attendees;
    for (ICalProperty* property = eds().i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY);
         property; property = eds().i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY)) {
        GObjectRef<ICalProperty> owned(property);
        CalendarStoreAttendee attendee;
        attendee.isCurrentUser = ownAddresses.contains(addressOf(eds().i_cal_property_get_attendee(property)));
        if (ICalParameter* name = eds().i_cal_property_get_first_parameter(property, I_CAL_CN_PARAMETER)) {
            GObjectRef<ICalParameter> ownedName(name);
            attendee.name = QString::fromUtf8(eds().i_cal_parameter_get_cn(name));
        }
        if (ICalParameter* status = eds().i_cal_property_get_first_parameter(property, I_CAL_PARTSTAT_PARAMETER)) {
            GObjectRef<ICalParameter> ownedStatus(status);
            attendee.declined = eds().i_cal_parameter_get_partstat(status) == I_CAL_PARTSTAT_DECLINED;
        }
        attendees.append(attendee);
    }
    return attendees;
}

struct InstanceSink {
    const QStringList* ownAddresses = nullptr;
    std::vector<CalendarStoreEvent>* events = nullptr;
};

gboolean collectInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                         GError**)
{
    auto* sink = static_cast<InstanceSink*>(data);
    CalendarStoreEvent event;
    event.identifier = QString::fromUtf8(eds().i_cal_component_get_uid(component));
    event.title = textOrNone(eds().i_cal_component_get_summary(component));
    event.start = toDateTime(start);
    event.end = toDateTime(end);
    event.allDay = start && eds().i_cal_time_is_date(start);
    event.cancelled = eds().i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
    if (ICalProperty* url = eds().i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)) {
        GObjectRef<ICalProperty> owned(url);
        if (auto text = textOrNone(eds().i_cal_property_get_url(url)))
            event.url = QUrl(*text);
    }
    event.location = textOrNone(eds().i_cal_component_get_location(component));
    event.notes = textOrNone(eds().i_cal_component_get_description(component));
    event.attendees = attendeesOf(component, *sink->ownAddresses);
    sink->events->push_back(std::move(event));
    return TRUE;
}

/// The server's calendar list is on the session bus or can be started there,
/// and its client library is installed. Asked first because the client
/// library waits for the server for half a minute.
bool calendarServerReachable()
{
    if (!EdsLibrary::load())
        return false;
    // The bus name of the calendar list of Evolution Data Server 3.x.
    const QString name = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

} // namespace

struct EdsCalendarStore::Private {
    /// One opened calendar. Shared: a read on a worker keeps it alive while
    /// the main thread drops it from the map.
    struct Calendar {
        GObjectRef<ECalClient> client;
        GObjectRef<ECalClientView> view;
        Private* watcher = nullptr;
        Calendar() = default;
        Calendar(const Calendar&) = delete;
        Calendar& operator=(const Calendar&) = delete;
        ~Calendar()
        {
            if (view.get()) {
                g_signal_handlers_disconnect_by_data(view.get(), watcher);
                eds().e_cal_client_view_stop(view.get(), nullptr);
            }
        }
    };

    QStringList ownAddresses;
    GObjectRef<ESourceRegistry> registry;
    std::vector<gulong> registryHandlers;
    /// Guards `calendars` only; never held across a call to the server, so
    /// the main thread never waits for a read on a worker.
    std::mutex mutex;
    /// Opened calendars by source id; filled on first use.
    std::map<QString, std::shared_ptr<Calendar>> calendars;
    /// The store; read on the main thread only (GLib delivers the server's
    /// signals on the main context).
    QPointer<CalendarStore> owner;

    Private() = default;
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;
    /// Runs where the last share goes: the store, or the last read on a worker.
    ~Private();
};

namespace {

void onCalendarChanged(EdsCalendarStore::Private* d)
{
    if (CalendarStore* owner = d->owner.data())
        QMetaObject::invokeMethod(
            owner, [owner] { emit owner->changed(); }, Qt::QueuedConnection);
}

void onViewObjects(ECalClientView*, gpointer, gpointer data)
{
    onCalendarChanged(static_cast<EdsCalendarStore::Private*>(data));
}

void onSourcesChanged(ESourceRegistry*, ESource* source, gpointer data)
{
    auto* d = static_cast<EdsCalendarStore::Private*>(data);
    std::shared_ptr<EdsCalendarStore::Private::Calendar> closed;
    {
        // A removed or disabled calendar is closed (after a read still using
        // it); an added one opens on the next read.
        std::lock_guard lock(d->mutex);
        if (auto found = d->calendars.find(QString::fromUtf8(eds().e_source_get_uid(source)));
            found != d->calendars.end()) {
            closed = std::move(found->second);
            d->calendars.erase(found);
        }
    }
    closed.reset();
    onCalendarChanged(d);
}

/// Opens one calendar and watches its events; none when it cannot be opened
/// or the read was cancelled. Any thread: the client and its view deliver
/// their signals on the main context all the same, as long as the calling
/// thread has no GLib context of its own.
std::shared_ptr<EdsCalendarStore::Private::Calendar> openCalendar(ESource* source, EdsCalendarStore::Private* d,
                                                                  GCancellable* cancellable)
{
    GError* error = nullptr;
    // Do not wait for remote calendars to come online: their cached events are read at once.
    EClient* client =
        eds().e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), cancellable, &error);
    if (!client) {
        logErrorMessage("Could not open calendar", QString::fromUtf8(eds().e_source_get_display_name(source)), ":",
                        errorText(error));
        return nullptr;
    }
    auto calendar = std::make_shared<EdsCalendarStore::Private::Calendar>();
    calendar->client = GObjectRef<ECalClient>(reinterpret_cast<ECalClient*>(client));
    calendar->watcher = d;
    ECalClientView* view = nullptr;
    if (eds().e_cal_client_get_view_sync(calendar->client.get(), "#t", &view, cancellable, &error)) {
        calendar->view = GObjectRef<ECalClientView>(view);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
            g_signal_connect(view, signal, G_CALLBACK(onViewObjects), d);
        eds().e_cal_client_view_start(view, &error);
    }
    if (error)
        logErrorMessage("Calendar changes are not watched:", errorText(error));
    return calendar;
}

/// A GCancellable cancelled when `stop` is requested.
struct StopCancellable {
    explicit StopCancellable(std::stop_token stop)
        : cancellable(g_cancellable_new()),
          onStop(std::move(stop), [c = cancellable.get()] { g_cancellable_cancel(c); })
    {
    }
    GObjectRef<GCancellable> cancellable;
    std::stop_callback<std::function<void()>> onStop;
};

/// The answer of an asynchronous request for the calendar list.
struct RegistryRequest {
    OneShotEvent answered;
    ESourceRegistry* registry = nullptr;
    GError* error = nullptr;
};

void onRegistryAnswered(GObject*, GAsyncResult* result, gpointer data)
{
    // The request stays alive until its waiter has resumed.
    std::unique_ptr<std::shared_ptr<RegistryRequest>> held(static_cast<std::shared_ptr<RegistryRequest>*>(data));
    std::shared_ptr<RegistryRequest> request = *held;
    request->registry = eds().e_source_registry_new_finish(result, &request->error);
    request->answered.set();
}

/// The server's objects of one store, released together.
struct ServerObjects {
    std::map<QString, std::shared_ptr<EdsCalendarStore::Private::Calendar>> calendars;
    GObjectRef<ESourceRegistry> registry;
};

gpointer releaseServerObjects(gpointer data)
{
    delete static_cast<ServerObjects*>(data);
    return nullptr;
}

/// The registry's disposal drains the GLib context it was made on (the main
/// thread's, which Qt's event loop runs on) while anything is pending there:
/// a nested event loop that would deliver Qt's events (a socket's disconnect
/// with a forwarded link, a timer, a finished import) in the middle of
/// whatever destroys the store, application teardown included. So the
/// objects are released on a short-lived thread while this thread holds the
/// main context: the drain, on that thread, cannot acquire it and runs
/// nothing. Call with the main context held.
void releaseWhileHoldingMainContext(ServerObjects* objects)
{
    GThread* releasing = g_thread_new("calendar-release", releaseServerObjects, objects);
    g_thread_join(releasing);
}

gboolean releaseHoldingMainContext(gpointer data)
{
    releaseWhileHoldingMainContext(static_cast<ServerObjects*>(data));
    return G_SOURCE_REMOVE;
}

/// Runs the release at once when this thread holds or can take the main
/// context; else (another thread is in the middle of a turn of it) at the
/// main context's next turn.
void releaseWithoutDispatching(ServerObjects* objects)
{
    g_main_context_invoke(nullptr, releaseHoldingMainContext, objects);
}

} // namespace

EdsCalendarStore::Private::~Private()
{
    if (calendars.empty() && !registry.get())
        return;
    releaseWithoutDispatching(new ServerObjects{std::move(calendars), std::move(registry)});
}

QCoro::Task<std::unique_ptr<EdsCalendarStore>> EdsCalendarStore::openAsync(QStringList ownAddresses, QObject* parent)
{
    if (!calendarServerReachable()) {
        logMessage("Calendar server not available on the session bus");
        co_return std::unique_ptr<EdsCalendarStore>();
    }
    auto request = std::make_shared<RegistryRequest>();
    eds().e_source_registry_new(nullptr, onRegistryAnswered, new std::shared_ptr<RegistryRequest>(request));
    auto answered = request->answered.wait();
    co_await answered;
    if (!request->registry) {
        logMessage("Calendar server not available:", errorText(request->error));
        co_return std::unique_ptr<EdsCalendarStore>();
    }
    auto d = std::make_shared<Private>();
    d->registry = GObjectRef<ESourceRegistry>(request->registry);
    for (const QString& address : ownAddresses)
        d->ownAddresses.append(addressOf(address.toUtf8().constData()));
    std::unique_ptr<EdsCalendarStore> store(new EdsCalendarStore(std::move(d), parent));
    co_return store;
}

std::unique_ptr<EdsCalendarStore> EdsCalendarStore::open(QStringList ownAddresses, QObject* parent)
{
    if (!calendarServerReachable()) {
        logMessage("Calendar server not available on the session bus");
        return nullptr;
    }
    GError* error = nullptr;
    ESourceRegistry* registry = eds().e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        logMessage("Calendar server not available:", errorText(error));
        return nullptr;
    }
    auto d = std::make_shared<Private>();
    d->registry = GObjectRef<ESourceRegistry>(registry);
    for (const QString& address : ownAddresses)
        d->ownAddresses.append(addressOf(address.toUtf8().constData()));
    return std::unique_ptr<EdsCalendarStore>(new EdsCalendarStore(std::move(d), parent));
}

EdsCalendarStore::EdsCalendarStore(std::shared_ptr<Private> d, QObject* parent) : CalendarStore(parent), d(std::move(d))
{
    this->d->owner = this;
    for (const char* signal : {"source-added", "source-removed", "source-enabled", "source-disabled"})
        this->d->registryHandlers.push_back(
            g_signal_connect(this->d->registry.get(), signal, G_CALLBACK(onSourcesChanged), this->d.get()));
}

EdsCalendarStore::~EdsCalendarStore()
{
    for (gulong handler : d->registryHandlers)
        g_signal_handler_disconnect(d->registry.get(), handler);
    std::map<QString, std::shared_ptr<Private::Calendar>> calendars;
    {
        std::lock_guard lock(d->mutex);
        calendars.swap(d->calendars);
    }
    // A read still running on a worker holds its own share of `d` and of the
    // calendar it reads; what it opens after this point closes with it. The
    // calendars closed here go with the registry, without a nested loop.
    if (!calendars.empty())
        releaseWithoutDispatching(new ServerObjects{std::move(calendars), {}});
}

QCoro::Task<bool> EdsCalendarStore::requestFullAccess()
{
    co_return true;
}

std::vector<CalendarStoreEvent> EdsCalendarStore::events(const QDateTime& from, const QDateTime& to,
                                                         std::stop_token stop) const
{
    std::vector<CalendarStoreEvent> events;
    if (!from.isValid() || !to.isValid() || to <= from)
        return events;
    // The read may outlive the store when it runs on a worker.
    const std::shared_ptr<Private> shared = d;
    StopCancellable cancel(stop);
    GList* sources = eds().e_source_registry_list_enabled(shared->registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item && !stop.stop_requested(); item = item->next) {
        auto* source = static_cast<ESource*>(item->data);
        const QString uid = QString::fromUtf8(eds().e_source_get_uid(source));
        std::shared_ptr<Private::Calendar> calendar;
        {
            std::lock_guard lock(shared->mutex);
            if (auto found = shared->calendars.find(uid); found != shared->calendars.end())
                calendar = found->second;
        }
        if (!calendar) {
            calendar = openCalendar(source, shared.get(), cancel.cancellable.get());
            if (!calendar)
                continue;
            std::lock_guard lock(shared->mutex);
            // Another read may have opened it meanwhile: keep one.
            calendar = shared->calendars.try_emplace(uid, calendar).first->second;
        }
        InstanceSink sink{&shared->ownAddresses, &events};
        eds().e_cal_client_generate_instances_sync(calendar->client.get(), time_t(from.toSecsSinceEpoch()),
                                                   time_t(to.toSecsSinceEpoch()), cancel.cancellable.get(),
                                                   collectInstance, &sink);
    }
    g_list_free_full(sources, g_object_unref);
    if (stop.stop_requested())
        return {};
    // Instances touching the range's edges are reported by the server; keep the overlapping ones.
    std::erase_if(events, [&](const CalendarStoreEvent& event) {
        return !(event.start < to && (event.end > from || (event.end == event.start && event.start >= from)));
    });
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarStoreEvent& a, const CalendarStoreEvent& b) { return a.start < b.start; });
    return events;
}

} // namespace velm
