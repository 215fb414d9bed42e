#pragma once

#include "DictationDesktop.h"
#include "MeetingNotesServer.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "VelmorandineProcess.h"

#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace velm::test {

/// A two-sided call recorded by the running application on a private
/// desktop without a tray: a loopback speech server answering the script's
/// sentences, a loopback chat server writing the notes, the local voice in
/// the pipe microphone and the remote one played into the speakers.
class MeetingCallFixture : public ::testing::Test {
public:
    static inline const QString kNotesTitle = QStringLiteral("Zephyrine launch");
    static inline const QString kNotesLine = QStringLiteral("The release ships on Friday.");

protected:
    void TearDown() override;

    /// Starts the servers and the desktop and writes the meeting mode that
    /// points at them. Empty on success.
    QString startDesktop();
    /// Starts the application and its road (not yet on any page). Empty on success.
    QString launchApp();

    /// Both sides talk for `seconds`, once the application records the microphone.
    void talk(double seconds);

    /// How long until the call's player is heard in the speakers; none while it does not play.
    std::optional<double> callPlayoutDelaySeconds() const;

    /// The servers' exchanges and the end of the application's log.
    std::string diagnosis() const;
    /// The texts of the first showing element named `name` in `window` and
    /// of the elements inside it, a line each.
    QString textOf(const std::optional<AtspiNode>& window, const QString& name);
    /// The Meetings page's row whose preview holds `text`.
    std::optional<AtspiNode> meetingRow(const QString& text, int timeoutMs);
    /// The meeting's meta.json (the folder that has output.ogg).
    QJsonObject meetingMeta() const;

    // Enough words for notes: eight sentences, the last ending near 20 s.
    MeetingScript script = MeetingScript::alternating(8, 0.5, 2.5);
    MeetingSpeechServer speech{script};
    MeetingNotesServer notes{QStringLiteral("# ") + kNotesTitle + QStringLiteral("\n") + kNotesLine +
                             QStringLiteral("\n")};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
    std::unique_ptr<QProcess> speakers;
};

} // namespace velm::test
