#pragma once

// GLib's headers come before any Qt header (their struct fields named
// "signals" would be rewritten by Qt's keyword macros).
#include <libecal/libecal.h>

namespace velm {

// The calendar server's client functions this build calls.
#define VELM_EDS_FUNCTIONS(X)                                                                                          \
    X(e_cal_client_connect_sync)                                                                                       \
    X(e_cal_client_generate_instances_sync)                                                                            \
    X(e_cal_client_get_view_sync)                                                                                      \
    X(e_cal_client_view_start)                                                                                         \
    X(e_cal_client_view_stop)                                                                                          \
    X(e_source_get_display_name)                                                                                       \
    X(e_source_get_uid)                                                                                                \
    X(e_source_registry_list_enabled)                                                                                  \
    X(e_source_registry_new)                                                                                           \
    X(e_source_registry_new_finish)                                                                                    \
    X(e_source_registry_new_sync)                                                                                      \
    X(i_cal_component_get_description)                                                                                 \
    X(i_cal_component_get_first_property)                                                                              \
    X(i_cal_component_get_location)                                                                                    \
    X(i_cal_component_get_next_property)                                                                               \
    X(i_cal_component_get_status)                                                                                      \
    X(i_cal_component_get_summary)                                                                                     \
    X(i_cal_component_get_uid)                                                                                         \
    X(i_cal_parameter_get_cn)                                                                                          \
    X(i_cal_parameter_get_partstat)                                                                                    \
    X(i_cal_property_get_attendee)                                                                                     \
    X(i_cal_property_get_first_parameter)                                                                              \
    X(i_cal_property_get_url)                                                                                          \
    X(i_cal_time_as_timet)                                                                                             \
    X(i_cal_time_as_timet_with_zone)                                                                                   \
    X(i_cal_time_get_date)                                                                                             \
    X(i_cal_time_get_hour)                                                                                             \
    X(i_cal_time_get_minute)                                                                                           \
    X(i_cal_time_get_second)                                                                                           \
    X(i_cal_time_get_timezone)                                                                                         \
    X(i_cal_time_is_date)                                                                                              \
    X(i_cal_time_is_utc)

/// The calendar server's client library, loaded on first use rather than
/// with the program: it brings some twenty libraries of its own, whose
/// loading every launch would pay for although the calendar is asked only
/// after it (and a desktop without the server need not have them at all).
/// Any thread; loads once.
struct EdsLibrary {
#define VELM_EDS_POINTER(name) decltype(&::name) name = nullptr;
    VELM_EDS_FUNCTIONS(VELM_EDS_POINTER)
#undef VELM_EDS_POINTER

    /// The loaded library; null when it is not installed or lacks a function.
    static const EdsLibrary* load();
};

} // namespace velm
