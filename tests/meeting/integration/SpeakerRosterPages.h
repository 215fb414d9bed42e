/*
 * Answers a loopback request with a small HTML page picked by the start of its path. One function
 * chooses a title and a body, then wraps both in the same document frame at the end. A path that
 * matches no prefix keeps the plain page, which has no roster tiles. No state is kept between
 * calls, so the same path gives the same page.
 */
#pragma once

// Loopback pages that copy the class names, labels and descriptions each
// service's roster shows, for the speaker capture tests and benchmark.
#include "support/LoopbackHttpServer.h"

namespace velm::test {

/// Roster pages: the markers each reader looks for, nothing more. "/large"
/// is a Meet page of about 2,000 elements.
inline LoopbackHttpServer::Response speakerRosterPage(const LoopbackHttpServer::Request& request)
{
    // Matching is by prefix, so "/huddle/2" gives the same page as "/huddle". No prefix tested
    // here begins another, so the order of the branches does not matter.
    const QByteArray path = request.path;
    QByteArray title = "Notes";
    QByteArray body = "<p>Plain page</p>";
    if (path.startsWith("/huddle")) {
        title = "Huddle: design crit - Slack";
        // The two descriptions differ in their apostrophe, straight for Ana and curly for Ben, so
        // a reader has to accept both to find both names.
        body = "<div class=\"p-huddle_window\">"
               "<div class=\"p-huddle_peer_tile\" role=\"group\" aria-description=\"View Ana Lima's profile\">"
               "<span>Ana Lima</span><div class=\"p-huddle_peer_tile__overlay--active_speaker\" "
               "role=\"img\" aria-label=\"speaking\"></div></div>"
               "<div class=\"p-huddle_peer_tile\" role=\"group\" aria-description=\"View Ben Ode’s profile\">"
               "<span>Ben Ode</span><div class=\"p-huddle_peer_tile__name_overlay--muted\" role=\"img\" "
               "aria-label=\"muted\"></div></div>"
               "<button>Leave huddle</button></div>";
    } else if (path.startsWith("/teams")) {
        title = "Weekly sync | Microsoft Teams";
        // The name comes first in the label, with states after a comma. The third group has
        // neither a name nor a span, so counting labelled groups would give three people instead
        // of two.
        body = "<div role=\"group\" aria-label=\"Ana Lima, muted, video is off\"><span>Ana Lima</span></div>"
               "<div role=\"group\" aria-label=\"Ben Ode, myself video\"><span>Ben Ode</span></div>"
               "<div role=\"group\" aria-label=\"You are speaking\"></div>"
               "<button aria-label=\"Leave (Ctrl+Shift+H)\">x</button>";
    } else if (path.startsWith("/wc/")) {
        title = "Zoom";
        body = "<div class=\"tile__video-frame tile__video-frame--active\" role=\"group\">"
               "<div class=\"video-avatar__avatar-footer\"><span>Cleo Park</span></div></div>"
               "<div class=\"tile__video-frame\" role=\"group\"><div class=\"video-avatar__avatar-footer\">"
               "<span>Dan Roe</span></div></div>";
    } else if (path.startsWith("/call")) {
        title = "Meet - abc-defg-hij";
        // Finn's tile has no options button, so a reader that took names from button labels alone
        // would miss him.
        body = "<div class=\"oZRSLe\"><span>Eve Shaw</span>"
               "<button aria-label=\"More options for Eve Shaw\">⋮</button></div>"
               "<div class=\"oZRSLe kssMZb\"><span>Finn Lowe</span></div>";
    } else if (path.startsWith("/large")) {
        // About 2,000 elements: a roster of 400 tiles of four each.
        title = "Meet - abc-defg-hij";
        // Appends to the default body, unlike the branches above which replace it, so the plain
        // paragraph stays ahead of the tiles. The index keeps the names distinct, from "Person 0"
        // to "Person 399".
        for (int i = 0; i < 400; ++i)
            body += "<div class=\"oZRSLe\" role=\"group\"><div role=\"group\"><span>Person " + QByteArray::number(i) +
                    "</span></div><button aria-label=\"More options for Person " + QByteArray::number(i) +
                    "\">⋮</button></div>";
    }
    LoopbackHttpServer::Response response;
    // The charset is needed because some bodies hold characters outside ASCII, such as the curly
    // apostrophe in the huddle page.
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!doctype html><html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    return response;
}

} // namespace velm::test
