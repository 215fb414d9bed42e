#pragma once

#include "meeting/share/MeetingShareRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What the share sheet's link row shows, decided from the link tasks'
/// state; pure functions so every row of the sheet's state table is checked
/// without a window.
struct ShareSheetSnapshot {
    std::optional<MeetingSharePolicy> policy;
    bool liveLink = false;     ///< A link that has not expired.
    QString linkAddress;       ///< The live link's URL.
    bool isCopying = false;
    bool copied = false;
    bool pendingLink = false;  ///< Created on the server, not stored yet.
    bool signInRequired = false;
    bool revealing = false;    ///< The link reveal is running.
};

namespace ShareSheetRules {

/// The access segment shows for a policy with an organisation that allows sharing.
bool showsAccessPill(const ShareSheetSnapshot& state);
/// The choices of the access segment.
QList<MeetingShareAccess> accessOptions(const MeetingSharePolicy& policy);
QString accessLabel(MeetingShareAccess access, const QString& organizationName);
QString accessSymbol(MeetingShareAccess access);

/// The host and path of a link ("/" counts as no path); the whole address without a host.
QString linkDisplayText(const QString& url);
QString linkLabel(const ShareSheetSnapshot& state);
bool linkEnabled(const ShareSheetSnapshot& state);
bool accessEnabled(const ShareSheetSnapshot& state);
/// "link", "doc.on.doc" or "checkmark".
QString linkSymbol(const ShareSheetSnapshot& state);
QString linkToolTip(const ShareSheetSnapshot& state);
QString linkAccessibleName(const ShareSheetSnapshot& state);
/// The label is the live link's address (else the resting label).
bool showsAddressStyle(const ShareSheetSnapshot& state);

QString cardTitle(const MeetingShareContent& content);
/// Date, duration from one minute on, and "N people" from two attendees, joined by " · ".
std::optional<QString> cardSubtitle(const Recording& recording);

} // namespace ShareSheetRules

} // namespace velm
