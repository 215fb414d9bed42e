/*
 * Translates the role numbers and state bits of AT-SPI objects into AX role names, and sorts roles
 * into text and window kinds. The functions are pure lookups without shared state, so they can be
 * called in any order. A password field takes two of them: axRoleOf gives it an ordinary text role
 * and axSubroleOf marks it as secure.
 */
#include "platform/linux/AtspiRoles.h"

namespace velm {

QString axRoleOf(uint32_t role, atspi::StateSet states)
{
    using namespace atspi;
    switch (role) {
    case roleText:
    case roleEntry:
    case rolePasswordText:
        // The state decides here, not the role: an entry with bit 17 set becomes AXTextArea,
        // without it AXTextField.
        if (states.has(stateMultiLine))
            return QStringLiteral("AXTextArea");
        return QStringLiteral("AXTextField");
    case roleParagraph:
        return states.has(stateEditable) ? QStringLiteral("AXTextArea") : QStringLiteral("AXStaticText");
    case roleDocumentWeb: return QStringLiteral("AXWebArea");
    case roleComboBox: return QStringLiteral("AXComboBox");
    case roleLabel:
    case roleStatic: return QStringLiteral("AXStaticText");
    case rolePushButton:
    case roleToggleButton: return QStringLiteral("AXButton");
    case rolePushButtonMenu: return QStringLiteral("AXMenuButton");
    case roleCheckBox: return QStringLiteral("AXCheckBox");
    case roleRadioButton: return QStringLiteral("AXRadioButton");
    case roleFrame:
    case roleWindow:
    case roleDialog: return QStringLiteral("AXWindow");
    case roleMenuBar: return QStringLiteral("AXMenuBar");
    case roleMenu:
    case rolePopupMenu: return QStringLiteral("AXMenu");
    case roleMenuItem: return QStringLiteral("AXMenuItem");
    case roleScrollPane: return QStringLiteral("AXScrollArea");
    case rolePageTabList: return QStringLiteral("AXTabGroup");
    case rolePageTab: return QStringLiteral("AXRadioButton");
    case roleImage: return QStringLiteral("AXImage");
    case roleTable:
    case roleTreeTable: return QStringLiteral("AXTable");
    case roleTree: return QStringLiteral("AXOutline");
    case roleList: return QStringLiteral("AXList");
    case roleListItem: return QStringLiteral("AXCell");
    case roleHeading: return QStringLiteral("AXHeading");
    case roleLink: return QStringLiteral("AXLink");
    case roleSlider: return QStringLiteral("AXSlider");
    case roleSpinButton: return QStringLiteral("AXIncrementor");
    case roleToolBar: return QStringLiteral("AXToolbar");
    case roleApplication: return QStringLiteral("AXApplication");
    case roleTerminal: return QStringLiteral("AXTerminal");
    // Roles without a case, such as rolePanel (39), and numbers the enum does not list both end
    // here, so the result is never empty.
    default: return QStringLiteral("AXGroup");
    }
}

QString axSubroleOf(uint32_t role)
{
    return role == atspi::rolePasswordText ? QStringLiteral("AXSecureTextField") : QString();
}

// rolePasswordText is left out, so a caller that reads text only where this holds does not read a
// typed password. Paragraphs count whether or not they are editable.
bool isTextRole(uint32_t role)
{
    using namespace atspi;
    return role == roleText || role == roleEntry || role == roleParagraph || role == roleComboBox ||
           role == roleDocumentWeb || role == roleSpinButton;
}

bool isWindowRole(uint32_t role)
{
    return role == atspi::roleFrame || role == atspi::roleWindow || role == atspi::roleDialog;
}

} // namespace velm
