#pragma once

#include <QString>

#include <optional>

namespace velm {

class UserDefaults;

/// One feature announcement: its videos, its copy, the group that remembers
/// it as seen and what its one button does. An immutable value.
struct FeatureAnnouncement {
    /// What the primary button does.
    struct PrimaryAction {
        enum class Kind { openSettings, openURL, activateK4Mode, dismiss };
        Kind kind = Kind::dismiss;
        /// The settings tab of `openSettings`, the link text of `openURL`.
        QString payload;

        static PrimaryAction openSettings(const QString& tab) { return {Kind::openSettings, tab}; }
        static PrimaryAction openURL(const QString& text) { return {Kind::openURL, text}; }
        static PrimaryAction activateK4Mode() { return {Kind::activateK4Mode, {}}; }
        static PrimaryAction dismiss() { return {Kind::dismiss, {}}; }
        bool operator==(const PrimaryAction& other) const
        {
            const bool carriesPayload = kind == Kind::openSettings || kind == Kind::openURL;
            return kind == other.kind && (!carriesPayload || payload == other.payload);
        }
    };

    /// The copy that replaces the announcement's after a primary action.
    struct Confirmation {
        QString title;
        QString message;
        QString buttonTitle;
        bool operator==(const Confirmation&) const = default;
    };

    static constexpr auto kSeenKeyPrefix = "seenFeatureAnnouncement.";

    QString id;
    std::optional<QString> seenGroup;
    /// Name of the main video: "<name>.mp4" in the announcement videos folder.
    QString videoResource;
    /// Name of the intro video, found the same way; none: no intro.
    std::optional<QString> introResource;
    double videoSize = 0;
    std::optional<double> videoCornerRadius;
    bool videoLoops = false;
    QString title; ///< Empty: no title line.
    QString message;
    QString buttonTitle;
    PrimaryAction primaryAction;

    bool operator==(const FeatureAnnouncement&) const = default;

    /// "seenFeatureAnnouncement." + the seen group, or the id without one.
    QString seenDefaultsKey() const;
    /// A stored true; anything else (absent, another type) is not seen.
    bool isSeen(const UserDefaults& defaults) const;
    void markSeen(UserDefaults& defaults) const;
};

} // namespace velm
