/*
 * Checks the rules that decide whether a calendar entry is a meeting and which link belongs to it,
 * mostly as tables of input and expected result. The steps build on each other: a link is
 * recognised, dug out of redirect wrappers, picked from an event's URL, location or notes, and
 * assigned to a platform that a running call can be compared with. The last tests cover attendee
 * names and the conversion of a stored event, which uses both. Everything works on plain values,
 * without files or an event loop.
 */
#include "cloud/MeetingLinks.h"
#include "cloud/CalendarEvent.h"
#include "platform/CalendarStore.h"

#include <QUrlQuery>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;
using Kind = MeetingLinkPlatform::Kind;

namespace {

// Puts the inner link, percent-encoded, into the "url" item of a redirect link. Without the
// encoding, a "?" or "&" of the inner link would mix with the outer query. The "data" item in
// front means that taking the first item is not enough.
QUrl wrap(const QUrl& inner, const QString& host = QStringLiteral("safelinks.example.com"))
{
    QUrl outer(QStringLiteral("https://") + host + QStringLiteral("/redirect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("data"), QStringLiteral("x"));
    query.addQueryItem(QStringLiteral("url"), QString::fromUtf8(QUrl::toPercentEncoding(inner.toString())));
    outer.setQuery(query);
    return outer;
}

// A timed event of 30 minutes with no URL or location. Attendees and notes are all that can make
// it a meeting, so each test controls the outcome through these two.
CalendarStoreEvent storedEvent(QList<CalendarStoreAttendee> attendees, std::optional<QString> notes = {})
{
    CalendarStoreEvent event;
    event.identifier = QStringLiteral("ev1");
    event.title = QStringLiteral("Sync");
    event.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    event.end = event.start.addSecs(1800);
    event.attendees = attendees;
    event.notes = notes;
    return event;
}

} // namespace

TEST(MeetingLinks, MeetingLinkTestByHostSchemeAndZoomPath)
{
    // Host names have to match at a dot: acme.zoom.us passes, notzoom.us does not although it ends
    // in the same letters. A host name inside the path counts for nothing, and on Zoom the kind of
    // path decides as well.
    const std::pair<const char*, bool> rows[] = {
        {"https://zoom.us/j/123", true},
        {"https://acme.zoom.us/s/123", true},
        {"https://zoom.us/my/name", true},
        {"https://zoom.us/webinar/123", false},
        {"zoommtg://zoom.us/join?confno=1", true},
        {"http://meet.google.com/abc-defg-hij", false},
        {"https://meet.google.com/abc-defg-hij", true},
        {"https://teams.microsoft.com/l/meetup-join/x", true},
        {"https://teams.live.com/meet/1", true},
        {"msteams:/l/meetup-join/x", false},
        {"https://notzoom.us/j/1", false},
        {"https://example.com/zoom.us/j/1", false},
    };
    for (const auto& [link, expected] : rows)
        EXPECT_EQ(MeetingLinks::isMeetingLink(QUrl(QString::fromLatin1(link))), expected) << link;
}

TEST(MeetingLinks, WrappersAreLookedIntoUpToFourDeep)
{
    // The query in this link shows that its own "?" and "=" survive being encoded once per
    // wrapper.
    const QUrl zoom(QStringLiteral("https://zoom.us/j/987?pwd=abc"));
    QUrl nested = zoom;
    // Each round adds one wrapper, so `depth` is the number of layers around the Zoom link. The
    // fifth is one more than the limit allows. Hosts alternate, so unwrapping cannot depend on one
    // known redirect host.
    for (int depth = 1; depth <= 5; ++depth) {
        nested =
            wrap(nested, depth % 2 ? QStringLiteral("safelinks.example.com") : QStringLiteral("redirect.example.org"));
        const auto found = MeetingLinks::unwrapMeetingLink(nested, MeetingLinks::kLinkDepthLimit);
        if (depth <= 4)
            EXPECT_EQ(found, zoom) << depth;
        else
            EXPECT_FALSE(found) << depth;
    }
    // An http wrapper is looked into, a plain http meeting host is no link.
    QUrl httpWrapper = wrap(zoom);
    httpWrapper.setScheme(QStringLiteral("http"));
    EXPECT_EQ(MeetingLinks::unwrapMeetingLink(httpWrapper, 4), zoom);
    EXPECT_FALSE(MeetingLinks::unwrapMeetingLink(QUrl(QStringLiteral("http://zoom.us/j/1")), 4));
}

TEST(MeetingLinks, UrlWinsOverLocationWhichWinsOverNotes)
{
    // Both texts put a character right behind the link, a full stop here and a closing bracket in
    // the location. Neither may end up in the link.
    const QString notes = QStringLiteral("Agenda: see doc.\nJoin: https://meet.google.com/aaa-bbbb-ccc.\nThanks");
    const QString location = QStringLiteral("Room 4 (https://teams.microsoft.com/l/meetup-join/42)");
    EXPECT_EQ(MeetingLinks::meetingLink(QUrl(QStringLiteral("https://zoom.us/j/1")), location, notes),
              QUrl(QStringLiteral("https://zoom.us/j/1")));
    EXPECT_EQ(MeetingLinks::meetingLink(std::nullopt, location, notes),
              QUrl(QStringLiteral("https://teams.microsoft.com/l/meetup-join/42")));
    // A URL that is no meeting link does not win merely by being present; the search goes on to
    // the location and the notes.
    EXPECT_EQ(MeetingLinks::meetingLink(QUrl(QStringLiteral("https://example.com/doc")), QString(), notes),
              QUrl(QStringLiteral("https://meet.google.com/aaa-bbbb-ccc")));
    EXPECT_FALSE(MeetingLinks::meetingLink(std::nullopt, QStringLiteral("Room 4"), QStringLiteral("Note: none")));
}

TEST(MeetingLinks, PlatformOfALinkAndCallMatch)
{
    struct Row {
        const char* link;
        std::optional<MeetingLinkPlatform> platform;
    };
    // Zoom accepts subdomains, while Teams wants the exact host. For Google Meet the platform also
    // carries the meeting code, without the trailing slash, and a path that is no code, such as
    // "landing", gives no platform.
    const Row rows[] = {
        {"zoommtg://anything", MeetingLinkPlatform{Kind::zoom, {}}},
        {"https://acme.zoom.us/j/1", MeetingLinkPlatform{Kind::zoom, {}}},
        {"https://teams.microsoft.com/l/x", MeetingLinkPlatform{Kind::teams, {}}},
        {"https://eu.teams.microsoft.com/l/x", std::nullopt},
        {"https://meet.google.com/abc-defg-hij/",
         MeetingLinkPlatform{Kind::googleMeet, QStringLiteral("abc-defg-hij")}},
        {"https://meet.google.com/landing", std::nullopt},
        {"https://acme.slack.com/huddle/T1/C2", MeetingLinkPlatform{Kind::slackHuddle, {}}},
        {"https://acme.slack.com/archives/C2", std::nullopt},
        {"https://example.com/j/1", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(meetingLinkPlatform(QUrl(QString::fromLatin1(row.link))), row.platform) << row.link;

    // For Teams the calling application alone decides. Without one there is no match.
    const MeetingLinkPlatform teams{Kind::teams, {}};
    EXPECT_TRUE(callSignalMatchesPlatform(teams, {QStringLiteral("com.microsoft.teams2"), {}}));
    EXPECT_FALSE(callSignalMatchesPlatform(teams, {QStringLiteral("com.google.Chrome"), {}}));
    EXPECT_FALSE(callSignalMatchesPlatform(teams, {std::nullopt, {}}));
    // A browser can show many pages, so for Google Meet the application is not enough: the code
    // has to be there and match too. The code without an application does not match either.
    const MeetingLinkPlatform meet{Kind::googleMeet, QStringLiteral("abc-defg-hij")};
    EXPECT_TRUE(callSignalMatchesPlatform(meet, {QStringLiteral("com.google.Chrome"), QStringLiteral("abc-defg-hij")}));
    EXPECT_FALSE(callSignalMatchesPlatform(meet, {QStringLiteral("com.google.Chrome"), std::nullopt}));
    EXPECT_FALSE(callSignalMatchesPlatform(meet, {std::nullopt, QStringLiteral("abc-defg-hij")}));
}

TEST(CalendarEventNames, LastNameFirstBecomesFirstNameFirst)
{
    // Names are swapped only around a single comma with a name on both sides; text in brackets
    // stays at the end. A suffix such as "Jr." or "PhD", a second comma, an "@" or an empty first
    // part leaves the text unchanged.
    const std::pair<const char*, const char*> rows[] = {
        {"Doe, Jane", "Jane Doe"},
        {"Doe, Jane (Acme)", "Jane Doe (Acme)"},
        {"Doe ,  Jane ", "Jane Doe"},
        {"Smith, Jr.", "Smith, Jr."},
        {"Doe, PhD", "Doe, PhD"},
        {"Doe, Jane, Acme", "Doe, Jane, Acme"},
        {"doe@example.com, x", "doe@example.com, x"},
        {", Jane", ", Jane"},
        {"Jane Doe", "Jane Doe"},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(normalizedPersonName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

TEST(CalendarEventConversion, WhichEventsAreMeetings)
{
    // The two flags say whether the attendee is the user and whether that attendee declined.
    const CalendarStoreAttendee jane{QStringLiteral("Doe, Jane"), false, false};
    const CalendarStoreAttendee bob{QStringLiteral("Bob"), false, false};
    const CalendarStoreAttendee unnamed{QString(), false, false};

    // The unnamed attendee is dropped, and the two names left are enough for a meeting without a
    // link.
    const auto twoNames = CalendarEvent::makeEvent(storedEvent({jane, unnamed, bob}));
    ASSERT_TRUE(twoNames);
    EXPECT_EQ(twoNames->attendees, (QStringList{QStringLiteral("Jane Doe"), QStringLiteral("Bob")}));
    EXPECT_FALSE(twoNames->meetingLink);

    // One name is too few without a link. With a link, no attendees are needed at all.
    EXPECT_FALSE(CalendarEvent::makeEvent(storedEvent({jane, unnamed})));
    EXPECT_TRUE(CalendarEvent::makeEvent(storedEvent({}, QStringLiteral("https://zoom.us/j/5"))));

    // Two named attendees would make this a meeting, so the flag alone is what rules it out.
    CalendarStoreEvent cancelled = storedEvent({jane, bob});
    cancelled.cancelled = true;
    EXPECT_FALSE(CalendarEvent::makeEvent(cancelled));
    CalendarStoreEvent allDay = storedEvent({jane, bob});
    allDay.allDay = true;
    EXPECT_FALSE(CalendarEvent::makeEvent(allDay));
    // Only the first attendee that is the user counts.
    EXPECT_FALSE(CalendarEvent::makeEvent(storedEvent({jane, {QStringLiteral("Me"), true, true}, bob})));
    EXPECT_TRUE(CalendarEvent::makeEvent(
        storedEvent({jane, {QStringLiteral("Me"), true, false}, {QStringLiteral("Me"), true, true}})));

    CalendarStoreEvent untitled = storedEvent({jane, bob});
    untitled.identifier.clear();
    untitled.title = QString();
    const auto event = CalendarEvent::makeEvent(untitled);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->title, QStringLiteral("Meeting"));
    // Without an identifier the id is made from the start in seconds since 1970 followed by a
    // dash, here "1772442000-". It therefore stays the same each time this event is converted, as
    // long as its start does not move.
    EXPECT_EQ(event->id,
              QString::number(double(untitled.start.toMSecsSinceEpoch()) / 1000.0, 'g', 17) + QStringLiteral("-"));
}
