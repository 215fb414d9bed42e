/*
 * Gives libwayland the tables it needs to pack requests and unpack events for the clipboard,
 * virtual-keyboard and window-list protocols. A message's position in its array is its opcode on
 * the wire, so the request constants and listener structs in the header must follow the same
 * order. The interface definitions at the end tie the arrays together and are what a new proxy is
 * created with.
 */
#include "platform/linux/WaylandProtocols.h"

#include <wayland-client-protocol.h>

// Each message: name, signature (a leading digit is the version it came in;
// n new object, o object, ?o nullable object, s string, h file descriptor,
// u unsigned), and the interface of every object argument.
namespace {

// Libwayland looks up one entry per argument, even for plain numbers and strings, so this needs as
// many nulls as the longest message using it: four, for "uuuu".
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};

const wl_interface* kCreateSourceTypes[] = {&zwlr_data_control_source_v1_interface};
// Entries follow the signature: "no" puts the new device first and the seat second, while "on" for
// the virtual keyboard is the other way round.
const wl_interface* kGetDeviceTypes[] = {&zwlr_data_control_device_v1_interface, &wl_seat_interface};
const wl_interface* kSetSelectionTypes[] = {&zwlr_data_control_source_v1_interface};
const wl_interface* kDataOfferTypes[] = {&zwlr_data_control_offer_v1_interface};
const wl_interface* kSelectionTypes[] = {&zwlr_data_control_offer_v1_interface};
const wl_interface* kCreateKeyboardTypes[] = {&wl_seat_interface, &zwp_virtual_keyboard_v1_interface};
const wl_interface* kToplevelTypes[] = {&zwlr_foreign_toplevel_handle_v1_interface};
const wl_interface* kSeatTypes[] = {&wl_seat_interface};
const wl_interface* kOutputTypes[] = {&wl_output_interface};
const wl_interface* kRectangleTypes[] = {&wl_surface_interface, nullptr, nullptr, nullptr, nullptr};
const wl_interface* kParentTypes[] = {&zwlr_foreign_toplevel_handle_v1_interface};

const wl_message kManagerRequests[] = {
    {"create_data_source", "n", kCreateSourceTypes},
    {"get_data_device", "no", kGetDeviceTypes},
    {"destroy", "", kNoTypes},
};

// The version 2 request comes after destroy because a later addition must not shift existing
// opcodes; destroy stays 1.
const wl_message kDeviceRequests[] = {
    {"set_selection", "?o", kSetSelectionTypes},
    {"destroy", "", kNoTypes},
    {"set_primary_selection", "2?o", kSetSelectionTypes},
};
// Libwayland picks the handler by event index, so this order is also that of
// DataControlDeviceListener's slots.
const wl_message kDeviceEvents[] = {
    {"data_offer", "n", kDataOfferTypes},
    {"selection", "?o", kSelectionTypes},
    {"finished", "", kNoTypes},
    {"primary_selection", "2?o", kSelectionTypes},
};

const wl_message kSourceRequests[] = {
    {"offer", "s", kNoTypes},
    {"destroy", "", kNoTypes},
};
// The descriptor that arrives with "send" belongs to the handler, which has to close it.
const wl_message kSourceEvents[] = {
    {"send", "sh", kNoTypes},
    {"cancelled", "", kNoTypes},
};

const wl_message kOfferRequests[] = {
    {"receive", "sh", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_message kOfferEvents[] = {
    {"offer", "s", kNoTypes},
};

const wl_message kKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", kCreateKeyboardTypes},
};
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};

const wl_message kToplevelManagerRequests[] = {
    {"stop", "", kNoTypes},
};
const wl_message kToplevelManagerEvents[] = {
    {"toplevel", "n", kToplevelTypes},
    {"finished", "", kNoTypes},
};
// Requests the application has no constant for must stay listed, since they hold the later ones in
// place: seven entries precede destroy, which makes its opcode 7.
const wl_message kToplevelRequests[] = {
    {"set_maximized", "", kNoTypes},
    {"unset_maximized", "", kNoTypes},
    {"set_minimized", "", kNoTypes},
    {"unset_minimized", "", kNoTypes},
    {"activate", "o", kSeatTypes},
    {"close", "", kNoTypes},
    {"set_rectangle", "oiiii", kRectangleTypes},
    {"destroy", "", kNoTypes},
    {"set_fullscreen", "2?o", kOutputTypes},
    {"unset_fullscreen", "2", kNoTypes},
};
// "parent" has no slot in ForeignToplevelHandleListener, so that struct fits only handles bound
// below version 3.
const wl_message kToplevelEvents[] = {
    {"title", "s", kNoTypes},
    {"app_id", "s", kNoTypes},
    {"output_enter", "o", kOutputTypes},
    {"output_leave", "o", kOutputTypes},
    {"state", "a", kNoTypes},
    {"done", "", kNoTypes},
    {"closed", "", kNoTypes},
    {"parent", "3?o", kParentTypes},
};

} // namespace

extern "C" {
// The fields are name, highest version described, request count and array, event count and array.
// The counts are written by hand and must change with the arrays. The header's extern declarations
// give these constants external linkage, which a namespace-scope const would otherwise lack.
const wl_interface zwlr_data_control_manager_v1_interface = {
    "zwlr_data_control_manager_v1", 2, 3, kManagerRequests, 0, nullptr,
};
const wl_interface zwlr_data_control_device_v1_interface = {
    "zwlr_data_control_device_v1", 2, 3, kDeviceRequests, 4, kDeviceEvents,
};
const wl_interface zwlr_data_control_source_v1_interface = {
    "zwlr_data_control_source_v1", 1, 2, kSourceRequests, 2, kSourceEvents,
};
const wl_interface zwlr_data_control_offer_v1_interface = {
    "zwlr_data_control_offer_v1", 1, 2, kOfferRequests, 1, kOfferEvents,
};
const wl_interface zwp_virtual_keyboard_manager_v1_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, kKeyboardManagerRequests, 0, nullptr,
};
const wl_interface zwp_virtual_keyboard_v1_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr,
};
const wl_interface zwlr_foreign_toplevel_manager_v1_interface = {
    "zwlr_foreign_toplevel_manager_v1", 3, 1, kToplevelManagerRequests, 2, kToplevelManagerEvents,
};
const wl_interface zwlr_foreign_toplevel_handle_v1_interface = {
    "zwlr_foreign_toplevel_handle_v1", 3, 10, kToplevelRequests, 8, kToplevelEvents,
};
}
