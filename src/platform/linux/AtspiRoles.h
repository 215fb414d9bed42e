#pragma once

#include <QString>

#include <cstdint>

namespace velm {

/// The AT-SPI roles and states this backend reads (numbers of the AT-SPI
/// D-Bus protocol).
namespace atspi {
enum Role : uint32_t {
    roleCheckBox = 7,
    roleComboBox = 11,
    roleDialog = 16,
    roleFiller = 20,
    roleFrame = 23,
    roleImage = 27,
    roleLabel = 29,
    roleList = 31,
    roleListItem = 32,
    roleMenu = 33,
    roleMenuBar = 34,
    roleMenuItem = 35,
    rolePageTab = 37,
    rolePageTabList = 38,
    rolePanel = 39,
    rolePasswordText = 40,
    rolePopupMenu = 41,
    rolePushButton = 43,
    roleRadioButton = 44,
    roleScrollPane = 49,
    roleSlider = 51,
    roleSpinButton = 52,
    roleStatusBar = 54,
    roleTable = 55,
    roleTerminal = 60,
    roleText = 61,
    roleToggleButton = 62,
    roleToolBar = 63,
    roleTree = 65,
    roleTreeTable = 66,
    roleWindow = 69,
    roleParagraph = 73,
    roleApplication = 75,
    roleEntry = 79,
    roleDocumentFrame = 82,
    roleHeading = 83,
    roleSection = 85,
    roleLink = 88,
    roleDocumentWeb = 95,
    roleGrouping = 99,
    roleArticle = 109,
    roleLandmark = 110,
    roleStatic = 116,
    rolePushButtonMenu = 129,
};

enum State : uint32_t {
    stateActive = 1,
    stateEditable = 7,
    stateEnabled = 8,
    stateFocusable = 11,
    stateFocused = 12,
    stateMultiLine = 17,
    stateSensitive = 24,
    stateShowing = 25,
    stateSingleLine = 26,
    stateVisible = 30,
};

/// A state set as AT-SPI sends it: two 32-bit words.
struct StateSet {
    uint64_t bits = 0;
    bool has(State state) const { return (bits >> state) & 1u; }
};
} // namespace atspi

/// The application's accessibility role ("AXTextField", ...) for an AT-SPI
/// role; text roles use the state set to tell fields from areas.
QString axRoleOf(uint32_t role, atspi::StateSet states);
/// The subrole: "AXSecureTextField" for password text, else empty.
QString axSubroleOf(uint32_t role);
/// Whether the role holds text the user typed (its value is its text).
bool isTextRole(uint32_t role);
/// Whether the role is a window of an application.
bool isWindowRole(uint32_t role);

} // namespace velm
