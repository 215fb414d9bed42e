#pragma once

// The wlroots protocols the application speaks as a plain Wayland client,
// described by hand after their published XML: the data-control clipboard
// (zwlr_data_control_*_v1), the virtual keyboard (zwp_virtual_keyboard_*_v1)
// and the list of toplevel windows (zwlr_foreign_toplevel_*_v1). None ships
// in Debian's wayland-protocols, so there is no generated code.

#include <wayland-client-core.h>

#include <cstdint>

extern "C" {
extern const struct wl_interface zwlr_data_control_manager_v1_interface;
extern const struct wl_interface zwlr_data_control_device_v1_interface;
extern const struct wl_interface zwlr_data_control_source_v1_interface;
extern const struct wl_interface zwlr_data_control_offer_v1_interface;
extern const struct wl_interface zwp_virtual_keyboard_manager_v1_interface;
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;
extern const struct wl_interface zwlr_foreign_toplevel_manager_v1_interface;
extern const struct wl_interface zwlr_foreign_toplevel_handle_v1_interface;
}

namespace velm::wayland {

inline constexpr const char* kDataControlManagerName = "zwlr_data_control_manager_v1";
inline constexpr const char* kVirtualKeyboardManagerName = "zwp_virtual_keyboard_manager_v1";
inline constexpr const char* kForeignToplevelManagerName = "zwlr_foreign_toplevel_manager_v1";

// Request opcodes, in the order the protocols list them.
namespace DataControlManager {
inline constexpr uint32_t createDataSource = 0;
inline constexpr uint32_t getDataDevice = 1;
inline constexpr uint32_t destroy = 2;
} // namespace DataControlManager
namespace DataControlDevice {
inline constexpr uint32_t setSelection = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlDevice
namespace DataControlSource {
inline constexpr uint32_t offer = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlSource
namespace DataControlOffer {
inline constexpr uint32_t receive = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlOffer
namespace VirtualKeyboardManager {
inline constexpr uint32_t createVirtualKeyboard = 0;
} // namespace VirtualKeyboardManager
namespace VirtualKeyboard {
inline constexpr uint32_t keymap = 0;
inline constexpr uint32_t key = 1;
inline constexpr uint32_t modifiers = 2;
inline constexpr uint32_t destroy = 3;
inline constexpr uint32_t keymapFormatXkbV1 = 1;
inline constexpr uint32_t keyReleased = 0;
inline constexpr uint32_t keyPressed = 1;
} // namespace VirtualKeyboard
namespace ForeignToplevelManager {
inline constexpr uint32_t stop = 0;
} // namespace ForeignToplevelManager
namespace ForeignToplevelHandle {
inline constexpr uint32_t destroy = 7;
inline constexpr uint32_t stateActivated = 2;
} // namespace ForeignToplevelHandle

// Event handlers, one slot per event in protocol order.
struct DataControlDeviceListener {
    void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*finished)(void* data, wl_proxy* device);
    void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct DataControlSourceListener {
    void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    void (*cancelled)(void* data, wl_proxy* source);
};
struct DataControlOfferListener {
    void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
};

struct ForeignToplevelManagerListener {
    void (*toplevel)(void* data, wl_proxy* manager, wl_proxy* handle);
    void (*finished)(void* data, wl_proxy* manager);
};
/// Version 1's events (a later "parent" is not asked for).
struct ForeignToplevelHandleListener {
    void (*title)(void* data, wl_proxy* handle, const char* title);
    void (*appId)(void* data, wl_proxy* handle, const char* appId);
    void (*outputEnter)(void* data, wl_proxy* handle, wl_proxy* output);
    void (*outputLeave)(void* data, wl_proxy* handle, wl_proxy* output);
    void (*state)(void* data, wl_proxy* handle, wl_array* state);
    void (*done)(void* data, wl_proxy* handle);
    void (*closed)(void* data, wl_proxy* handle);
};

} // namespace velm::wayland
