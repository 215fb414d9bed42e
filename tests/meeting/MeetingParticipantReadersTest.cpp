// The participant readers and the capture reading over hand-written capture
// fixtures: each service's markers, merging, withholding and the summary.
#include "CaptureFixtures.h"

#include "meeting/speakers/MeetingCaptureReading.h"
#include "meeting/speakers/MeetingParticipantReaders.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::captureFixture;

// One capture and the roster it should give. The roster is compared as one line of text, which
// covers names, order, "*speaking*" and "(muted)" together.
struct RosterCase {
    const char* name;
    const char* capture;
    QString roster; ///< rosterLogLine of the expected participants.
    // Stays empty for captures that must not name a local user, so those rows also check that none
    // is invented.
    std::optional<QString> localUser = std::nullopt;
};

// Runs each capture through the reader chosen by its app. The class names, roles and label texts
// in the fixtures are the markers the readers look for, so a changed marker in a reader needs a
// changed fixture here.
TEST(MeetingParticipantReaders, RostersOfEachService)
{
    // In the first row Ana is muted in one sighting and speaking in the other, which gives "Ana
    // *speaking*", while Ben's only sighting is muted. In the Slack merge row "Doe, Jane" is
    // turned into "Jane Doe" and joins the guest entry, bringing the speaking mark along. Zed
    // stays out because his labelled tile sits inside another tile. In the row with control
    // characters the override vanishes and the bell becomes a space beside the existing one, hence
    // the two spaces in "Ana  Lima".
    const std::vector<RosterCase> cases{
        {"zoom: sightings merge, muted only when every sighting is, speaking when any is",
         R"J({"app":"zoom","roots":[{"role":"AXWindow","children":[
            {"roleDescription":"Video Render","description":"Ana, computer audio muted"},
            {"roleDescription":"video render","description":"Ana, active speaker"},
            {"roleDescription":"video render","description":"Ben, COMPUTER AUDIO MUTED"}]}]})J",
         "Ana *speaking*, Ben (muted)"},
        {"zoom: name with muted and speaking pieces in any case",
         R"J({"app":"zoom","roots":[{"children":[
            {"roleDescription":"video render","description":"Ana Lima, Computer Audio Muted, Active Speaker"}]}]})J",
         "Ana Lima *speaking* (muted)"},
        {"zoom web tile: footer name, active frame, never muted",
         R"J({"app":"zoom","roots":[{"role":"AXWebArea","children":[
            {"classes":["tile__video-frame","tile__video-frame--active"],"children":[
              {"role":"AXStaticText","value":"Muted"},
              {"classes":["video-avatar__avatar-footer"],"children":[{"role":"AXStaticText","value":"Cleo"}]}]},
            {"classes":["tile__video-frame"],"children":[{"role":"AXStaticText","value":"Dan"}]}]}]})J",
         "Cleo *speaking*, Dan"},
        {"offscreen hides a subtree with its tiles",
         R"J({"app":"zoom","roots":[{"children":[
            {"classes":["offscreen"],"children":[{"roleDescription":"video render","description":"Hidden"}]},
            {"roleDescription":"video render","description":"Shown"}]}]})J",
         "Shown"},
        {"texts that are no names give nobody",
         R"J({"app":"slack","roots":[{"children":[
            {"classes":["p-huddle_peer_tile"],"description":"View Presenting's profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View Video off's profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View More options's profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View Ana…'s profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View Ana...'s profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA's profile"}]}]})J",
         ""},
        {"slack: guest suffix and last-name-first merge with the plain name",
         R"J({"app":"slack","roots":[{"children":[
            {"classes":["p-huddle_peer_tile"],"description":"View Jane Doe (Guest)'s profile"},
            {"classes":["p-huddle_peer_tile"],"description":"View Doe, Jane’s profile","children":[
              {"classes":["p-huddle_peer_tile__overlay--active_speaker"]}]},
            {"classes":["p-huddle_peer_tile"],"description":"View Omar’s profile","children":[
              {"children":[{"classes":["p-huddle_peer_tile__name_overlay--muted"]}]}]},
            {"classes":["p-huddle_peer_tile"],"description":"Profile of Zed","children":[
              {"classes":["p-huddle_peer_tile"],"description":"View Zed's profile"}]}]}]})J",
         "Jane Doe *speaking*, Omar (muted)"},
        {"slack: bidirectional overrides and control characters are stripped from names",
         "{\"app\":\"slack\",\"roots\":[{\"children\":[{\"classes\":[\"p-huddle_peer_tile\"],"
         "\"description\":\"View \\u202eAna\\u0007 Lima's profile\"}]}]}",
         "Ana  Lima"},
        {"meet: the options name beats another text of the tile; speaking outside tiles",
         R"J({"app":"meet","roots":[{"role":"AXWebArea","children":[
            {"classes":["oZRSLe"],"children":[
              {"role":"AXStaticText","value":"Someone else"},
              {"role":"AXButton","description":"More options for Ana Lima"}]},
            {"classes":["oZRSLe"],"children":[
              {"role":"AXButton","title":"Pin"},
              {"role":"AXGroup","children":[{"role":"AXStaticText","value":"Ben"}]}]},
            {"role":"AXGroup","description":"Ben is speaking"}]}]})J",
         "Ana Lima, Ben *speaking*"},
        {"meet: speaking class and speaking label inside a tile",
         R"J({"app":"meet","roots":[{"children":[
            {"classes":["oZRSLe"],"children":[{"role":"AXGroup","description":"Cleo, speaking"}]},
            {"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Dan"},{"classes":["kssMZb"]}]}]}]})J",
         "Cleo *speaking*, Dan *speaking*"},
        {"teams: tile labels, the labelled local user and self speaking",
         R"J({"app":"teams","roots":[{"role":"AXWindow","title":"Weekly | Microsoft Teams","children":[
            {"role":"AXGroup","description":"Ana Lima, muted, video is off"},
            {"role":"AXGroup","description":"Ben Ode, myself video"},
            {"role":"AXGroup","description":"You are speaking"}]}]})J",
         "Ana Lima (muted), Ben Ode *speaking*", QStringLiteral("Ben Ode")},
        {"teams: roster items need a bkg_ class or a confirming text",
         R"J({"app":"teams","roots":[{"children":[
            {"role":"AXMenuItem","description":"Ana More options"},
            {"role":"AXMenuItem","description":"Ben More options","classes":["bkg_1"]},
            {"role":"AXMenuItem","description":"Cleo, muted, video is on","children":[{"classes":["bkg_x"]}]},
            {"role":"AXMenuItem","description":"Dan, muted More options"},
            {"role":"AXMenuItem","description":"Eve","children":[
              {"role":"AXStaticText","value":"Eve"},{"classes":["vdi-frame-occlusion"]}]}]}]})J",
         "Ben, Cleo (muted), Eve *speaking*"},
        {"teams: leave and profile buttons give the local user",
         R"J({"app":"teams","roots":[{"children":[
            {"role":"AXButton","description":"Leave (Ctrl+Shift+H)"},
            {"role":"AXButton","title":"Your profile, status available","children":[
              {"role":"AXImage","description":"Profile picture of Ben Ode."}]},
            {"role":"AXGroup","description":"Ana, unmuted"}]}]})J",
         "Ana", QStringLiteral("Ben Ode")},
        {"teams: no leave button, no local user from the profile",
         R"J({"app":"teams","roots":[{"children":[
            {"role":"AXButton","title":"Your profile","children":[
              {"role":"AXImage","description":"Profile picture of Ben Ode."}]},
            {"role":"AXGroup","description":"Ana, unmuted"}]}]})J",
         "Ana"},
        {"teams: a lone local user with an empty roster becomes its participant",
         R"J({"app":"teams","roots":[{"children":[{"role":"AXGroup","description":"Ben Ode, myself video"}]}]})J",
         "Ben Ode", QStringLiteral("Ben Ode")},
    };
    // The Teams rows show when the local user joins the roster. With Ana already listed, Ben Ode
    // is reported only as localUserName; with nobody else listed, he becomes the single
    // participant. "You are speaking" names nobody, so its mark goes to the labelled local user.
    for (const RosterCase& c : cases) {
        // Puts the row's name into each failure message, since the checks below are the same lines
        // for all rows.
        SCOPED_TRACE(c.name);
        const MeetingAXCapture capture = captureFixture(c.capture);
        const auto roster = MeetingParticipantReaders::readParticipants(capture.roots, capture.app);
        EXPECT_EQ(rosterLogLine(roster.participants), c.roster);
        EXPECT_EQ(roster.localUserName, c.localUser);
    }
}

// Both controls end in "profile options", but "More options" is a menu label and not a name. The
// search has to pass over the first control and go on to the second instead of giving up.
TEST(MeetingParticipantReaders, ZoomLocalUserFromTheProfileButton)
{
    const MeetingAXCapture capture = captureFixture(R"J({"app":"zoom","roots":[{"children":[
        {"role":"AXButton","description":"More options, profile options"},
        {"role":"AXPopUpButton","description":"Ana Lima, profile options"}]}]})J");
    EXPECT_EQ(MeetingParticipantReaders::zoomLocalUserName(capture.roots), QStringLiteral("Ana Lima"));
    // No windows at all give an empty optional, not an empty name.
    EXPECT_EQ(MeetingParticipantReaders::zoomLocalUserName({}), std::nullopt);
}

TEST(MeetingParticipant, DescriptionParser)
{
    // "No Audio Connected" is taken as a state: it sets the first flag and does not become part of
    // the name.
    EXPECT_EQ(MeetingParticipant::fromAccessibilityDescription(QStringLiteral("Ana, No Audio Connected")),
              (MeetingParticipant{QStringLiteral("Ana"), true, false}));
    EXPECT_EQ(MeetingParticipant::fromAccessibilityDescription(QStringLiteral("Ana")),
              (MeetingParticipant{QStringLiteral("Ana"), false, false}));
    // Both pieces are states, so nothing is left to serve as a name and the whole description is
    // rejected.
    EXPECT_EQ(MeetingParticipant::fromAccessibilityDescription(QStringLiteral("Muted, active speaker")), std::nullopt);
    // A line break inside the text rejects the name outright, unlike the bell character in the
    // Slack roster row, which only turns into a space.
    EXPECT_EQ(cleanParticipantName(QStringLiteral("Ana\nLima")), std::nullopt);
    // Suffixes come off in a fixed order, each once.
    EXPECT_EQ(cleanParticipantName(QStringLiteral("  Ana (External) (You)")), QStringLiteral("Ana (External)"));
    EXPECT_EQ(cleanParticipantName(QStringLiteral("Ana (Guest)")), QStringLiteral("Ana"));
}

// Each window has a participant of its own, so nothing ties the two together. The bundle and
// process ID are left out, and captureFixture fills in the ones that the expected summary shows.
const char* const kTwoZoomWindows = R"J({"app":"zoom","roots":[
    {"title":"Zoom Meeting","children":[{"roleDescription":"video render","description":"Ana"}]},
    {"title":"Zoom Meeting 2","children":[{"roleDescription":"video render","description":"Ben"}]}]})J";

// Expected reading of a capture together with its summary line. The three flags are independent: a
// reading can be withheld and still count as reliable.
struct ReadingCase {
    const char* name;
    const char* capture;
    QString roster;
    // True when the windows may belong to different meetings. The roster is then empty even though
    // tiles were read, since a name could come from the wrong meeting.
    bool attributionWithheld;
    // True when windows of one meeting contradict each other about who speaks. The names stay and
    // only the speaking marks are dropped.
    bool activityWithheld;
    // False in the rows where a failed or truncated read may have hidden a speaker, so that
    // silence in the roster proves nothing.
    bool reliable;
    // Compared in full, including the bundle and process ID, so a change of wording or order in
    // the summary has to be made here as well.
    QString summary;
};

// Covers two decisions in turn: whether several windows are one meeting, and whether an incomplete
// capture still says something about the speaker.
TEST(MeetingCaptureReading, WithholdingReliabilityAndSummary)
{
    // Teams titles match regardless of case and of the compact view prefix. Ana is unmuted in one
    // of those windows and so not muted in the result, and the silent compact view does not
    // contradict Ben's mark. Meet goes by the code in the title: two different codes withhold the
    // roster even though both tabs list Ana, while a tab without a code is joined through the
    // shared name. Two tabs with the same code, one showing Ana speaking and one showing her
    // silent, withhold the activity.
    const std::vector<ReadingCase> cases{
        {"two zoom windows with participants", kTwoZoomWindows, "", true, false, true,
         "zoom [org.chromium.Chromium, pid 812]: multiple meeting windows; attribution withheld; 0 names"},
        {"teams window and its compact view are one meeting; only speaking windows are compared",
         R"J({"app":"teams","bundleID":"com.microsoft.teams2","roots":[
            {"title":"Weekly | Microsoft Teams","children":[{"description":"Ana, unmuted"},{"description":"Ben is speaking"}]},
            {"title":"Meeting compact view | weekly | microsoft teams","children":[{"description":"Ana, muted"}]}]})J",
         "Ana, Ben *speaking*", false, false, true,
         "teams [com.microsoft.teams2, pid 812]: speaking indicator captured; 2 names"},
        {"teams windows of different meetings",
         R"J({"app":"teams","roots":[
            {"title":"Weekly | Microsoft Teams","children":[{"description":"Ana, unmuted"}]},
            {"title":"Other | Microsoft Teams","children":[{"description":"Ben, unmuted"}]}]})J",
         "", true, false, true,
         "teams [org.chromium.Chromium, pid 812]: multiple meeting windows; attribution withheld; 0 names"},
        {"meet tabs with two different codes",
         R"J({"app":"meet","roots":[
            {"title":"Meet - abc-defg-hij","children":[{"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]}]},
            {"title":"Meet - xyz-wxyz-klm - Chromium","children":[{"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]}]}]})J",
         "", true, false, true,
         "meet [org.chromium.Chromium, pid 812]: multiple meeting windows; attribution withheld; 0 names"},
        {"meet tab without a code sharing a name with the other",
         R"J({"app":"meet","roots":[
            {"title":"Meet - abc-defg-hij","children":[{"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]}]},
            {"title":"Meet","children":[{"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]},
                                        {"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ben"}]}]}]})J",
         "Ana, Ben", false, false, true,
         "meet [org.chromium.Chromium, pid 812]: roster only; no speaking indicator; 2 names"},
        {"meet windows disagreeing on the speaker",
         R"J({"app":"meet","roots":[
            {"title":"Meet - abc-defg-hij","children":[{"classes":["oZRSLe"],"children":[{"role":"AXGroup","description":"Ana is speaking"}]}]},
            {"title":"Meet - abc-defg-hij","children":[{"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]}]}]})J",
         "Ana", false, true, true,
         "meet [org.chromium.Chromium, pid 812]: meeting windows disagree on speaker; activity withheld; 1 names"},
        {"complete zoom capture with a speaker",
         R"J({"app":"zoom","bundleID":"us.zoom.xos","roots":[{"children":[
            {"roleDescription":"video render","description":"Ana, active speaker"}]}]})J",
         "Ana *speaking*", false, false, true, "zoom [us.zoom.xos, pid 812]: speaking indicator captured; 1 names"},
        {"zoom capture with a speaker read error clears the indicator",
         R"J({"app":"zoom","readErrors":1,"speakerReadErrors":1,"roots":[{"children":[
            {"roleDescription":"video render","description":"Ana, active speaker"}]}]})J",
         "Ana", false, false, false, "zoom [org.chromium.Chromium, pid 812]: AX read failed; 1 names"},
        {"meet keeps its indicator from an incomplete capture",
         R"J({"app":"meet","readErrors":1,"speakerReadErrors":1,"roots":[{"children":[
            {"classes":["oZRSLe"],"children":[{"role":"AXGroup","description":"Ana is speaking"}]}]}]})J",
         "Ana *speaking*", false, false, true, "meet [org.chromium.Chromium, pid 812]: AX read failed; 1 names"},
        {"truncated teams capture without a speaker",
         R"J({"app":"teams","truncated":true,"speakerTruncated":true,"roots":[{"children":[{"description":"Ana, muted"}]}]})J",
         "Ana (muted)", false, false, false, "teams [org.chromium.Chromium, pid 812]: capture truncated; 1 names"},
        {"errors only outside the speaker subtrees",
         R"J({"app":"zoom","readErrors":2,"roots":[{"children":[
            {"roleDescription":"video render","description":"Ana, active speaker"}]}]})J",
         "Ana *speaking*", false, false, true,
         "zoom [org.chromium.Chromium, pid 812]: speaking indicator captured; 1 names; 2 non-speaker AX read errors"},
        {"roots without participants", R"J({"app":"zoom","roots":[{"role":"AXWindow"}]})J", "", false, false, true,
         "zoom [org.chromium.Chromium, pid 812]: no recognized participant tiles; 0 names"},
        {"no roots", R"J({"app":"slack","roots":[],"windowDiscovery":[
            {"title":"Slack","role":"AXWindow","visited":40,"peerTiles":0,"readErrors":0,"classAttributeUnavailable":0,
             "limited":false,"webHosts":[],"huddleClasses":[],"huddleControls":[]},
            {"title":"Other","role":"AXWindow","visited":2,"peerTiles":0,"readErrors":0,"classAttributeUnavailable":0,
             "limited":false,"webHosts":[],"huddleClasses":[],"huddleControls":[]}]})J",
         "", false, false, true,
         "slack [org.chromium.Chromium, pid 812]: no matching meeting window; 0 names; discovered 2 windows, 42 "
         "discovery nodes"},
        {"older capture without speaker figures falls back to the whole-capture ones",
         R"J({"app":"zoom","readErrors":1,"speakerReadErrors":null,"speakerTruncated":null,"roots":[{"children":[
            {"roleDescription":"video render","description":"Ana, active speaker"}]}]})J",
         "Ana", false, false, false, "zoom [org.chromium.Chromium, pid 812]: AX read failed; 1 names"},
    };
    // For incomplete captures the service matters. With one speaker read error Zoom loses its
    // speaking mark and becomes unreliable, while Meet keeps the mark and stays reliable. Two
    // errors outside the speaker subtrees change neither and are only added to the summary.
    // Speaker figures given as null mean unknown, so the single error of the whole capture counts
    // against the speaker.
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingAXCapture capture = captureFixture(c.capture);
        // The reading and the summary are both taken from the same capture, so a row also checks
        // that they agree, as with "0 names" beside an empty roster.
        const auto reading = MeetingCaptureReading::speakerReading(capture);
        EXPECT_EQ(rosterLogLine(reading.participants), c.roster);
        EXPECT_EQ(reading.attributionWithheld, c.attributionWithheld);
        EXPECT_EQ(reading.activityWithheld, c.activityWithheld);
        EXPECT_EQ(reading.isReliable, c.reliable);
        // The discovery figures are sums over the listed windows: 40 and 2 visited nodes give
        // "discovered 2 windows, 42 discovery nodes".
        EXPECT_EQ(MeetingCaptureReading::summary(capture), c.summary);
    }
}

// Picks a capture only when exactly one has participants. With none or several there is no basis
// for a choice, and the result is empty.
TEST(MeetingCaptureReading, SoleCaptureWithParticipants)
{
    const MeetingAXCapture browser = captureFixture(R"J({"app":"meet","processID":1,"roots":[{"children":[
        {"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Ana"}]}]}]})J");
    // Has a window but no participant tile, so it must not compete with the browser capture
    // although it comes first in the list below.
    const MeetingAXCapture native = captureFixture(R"J({"app":"zoom","processID":2,"roots":[{"role":"AXWindow"}]})J");
    EXPECT_EQ(MeetingCaptureReading::soleCaptureWithParticipants({native, browser}), browser);
    // Equal captures are not folded into one; two with participants remain ambiguous.
    EXPECT_EQ(MeetingCaptureReading::soleCaptureWithParticipants({browser, browser}), std::nullopt);
    EXPECT_EQ(MeetingCaptureReading::soleCaptureWithParticipants({}), std::nullopt);
}

// The JSON form has to survive writing and reading unchanged, and a damaged document has to be
// refused as a whole instead of being filled with defaults.
TEST(MeetingAXCapture, JsonRoundTripAndStrictDecoding)
{
    // Fills the less common fields, such as failed attributes and window discovery, with values of
    // their own, so that losing one of them on the way shows up as a difference.
    MeetingAXCapture capture = captureFixture(R"J({"app":"slack","bundleID":"com.tinyspeck.slackmacgap","roots":[
        {"role":"AXWindow","title":"Huddle","children":[{"role":"AXGroup","classes":["p-huddle_peer_tile"],
         "readFailed":true,"failedAttributes":["AXTitle: AXError(-25204)"]}]}],
        "windowDiscovery":[{"title":"Huddle","role":"AXWindow","visited":3,"peerTiles":1,"readErrors":1,
         "classAttributeUnavailable":0,"limited":true,"webHosts":["app.slack.com"],"huddleClasses":["p-huddle_peer_tile"],
         "huddleControls":["Leave huddle"]}]})J");
    EXPECT_EQ(MeetingAXCapture::fromJson(capture.toJson()), capture);
    // The comparison above would also pass if the fixture had lost this field before the first
    // write, so its value is checked directly.
    EXPECT_EQ(capture.roots[0].children[0].failedAttributes, QStringList{QStringLiteral("AXTitle: AXError(-25204)")});
    // The root was read without failure, so its key is left out. The reader has to take a missing
    // readFailed as false, or the round trip above would not hold.
    EXPECT_FALSE(
        capture.toJson().value(QStringLiteral("roots")).toArray()[0].toObject().contains(QStringLiteral("readFailed")));

    // Each damaged document starts from a fresh copy of the valid one, so that a refusal can come
    // only from the one change made to it.
    QJsonObject missing = capture.toJson();
    missing.remove(QStringLiteral("nodesRead"));
    EXPECT_EQ(MeetingAXCapture::fromJson(missing), std::nullopt);
    QJsonObject badNode = capture.toJson();
    // Qt's JSON getters return copies. The changed node has to be put back into the array and the
    // array into the document, or badNode would stay valid and the check would fail.
    QJsonArray roots = badNode.value(QStringLiteral("roots")).toArray();
    QJsonObject root = roots[0].toObject();
    // Unlike readFailed, the class list is required on a node, and one node without it makes the
    // whole capture unreadable.
    root.remove(QStringLiteral("classes"));
    roots[0] = root;
    badNode.insert(QStringLiteral("roots"), roots);
    EXPECT_EQ(MeetingAXCapture::fromJson(badNode), std::nullopt);
    QJsonObject badApp = capture.toJson();
    // An app name that is not known is refused, not mapped to one of the known services, whose
    // readers would look for the wrong markers.
    badApp.insert(QStringLiteral("app"), QStringLiteral("webex"));
    EXPECT_EQ(MeetingAXCapture::fromJson(badApp), std::nullopt);
}

} // namespace
} // namespace velm
