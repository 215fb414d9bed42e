/*
 * Shoots the pieces of the tour's calendar film one after another, each in its own scope, so a
 * widget is gone before the next is built. Pictures leave through the caller's shoot function as a
 * component name, a state name and a widget. The desktop window and the film share the meeting
 * built by sample(). Motion is stopped by a duration scale of 0 or by holding the film at a set
 * time, so no picture waits for an animation.
 */
#include "TourFilmGallery.h"

#include "ui/history/MeetingCalendarDetails.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/scenes/CalendarFilm.h"
#include "ui/tour/scenes/MockCalendarWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

namespace velm::gallery {

namespace {

DesktopAppWindowContent sample()
{
    DesktopAppWindowContent content;
    content.title = QStringLiteral("Friday lunch");
    content.speakerNames = {QStringLiteral("Maren"), QStringLiteral("Tobin")};
    const QStringList lines = {
        QStringLiteral("Let's plan Friday's team lunch; we haven't all been out together in a while."),
        QStringLiteral("How about pizza? Everyone likes pizza."),
        QStringLiteral("Good idea. Do you have a place in mind?"),
        QStringLiteral("The one on the corner has a quiet table in the back that fits six."),
        QStringLiteral("Great. Who is coming?"),
    };
    const double starts[] = {0, 7, 12, 18, 27};
    for (int i = 0; i < lines.size(); ++i) {
        MeetingTranscriptSegment segment;
        segment.id = i;
        segment.speaker.index = i % 2;
        segment.speaker.name = content.speakerNames.at(i % 2);
        segment.start = starts[i];
        segment.text = lines.at(i);
        content.segments.push_back(segment);
    }
    content.eventTime = QStringLiteral("10:15 AM");
    return content;
}

} // namespace

void shootTourFilm(const TourFilmShootFunction& shoot, ColorScheme scheme)
{
    {
        // The second desktop's window as a whole, its sidebar included (the
        // film shows that only while the desktops slide).
        DesktopAppWindow window(sample());
        window.setFilmLayout(CalendarFilmLayout::forWidth(640));
        window.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.0); // arrived at once
        window.setFilled(true);
        // The window renders to an image, while shoot takes a widget, so a label carries the
        // picture at the window's own size.
        QImage picture = window.render(2, scheme);
        QLabel frame;
        frame.setPixmap(QPixmap::fromImage(picture));
        frame.resize(window.windowSize().toSize());
        shoot("tour-desktop-app-window", "filled", frame);
    }
    {
        CalendarFilm film(sample());
        film.setLocaleName(QStringLiteral("en_US"));
        film.resize(640, 266);
        const std::pair<const char*, double> times[] = {{"at-0.2s", 0.2}, {"at-1.19s", 1.19}, {"at-1.4s", 1.4},
                                                        {"opened", 2.2},  {"at-2.95s", 2.95}, {"after-switch", 3.4}};
        // One film is moved through all six times; each picture is the same widget held at another
        // second.
        for (const auto& [state, seconds] : times) {
            film.holdAt(seconds);
            shoot("tour-calendar-film", QString::fromLatin1(state), film);
        }
    }
    for (const char* locale : {"en_US", "en_GB", "de_DE"}) {
        MockCalendarWindow window({QStringLiteral("Friday lunch"),
                                   {QStringLiteral("Maren"), QStringLiteral("Tobin")},
                                   MockCalendarWindow::sampleDay()});
        window.setLocaleName(QString::fromLatin1(locale));
        // The height is derived from the width, so both places must name the same 608.
        window.resize(608, window.heightForWidth(608));
        shoot("tour-mock-calendar", QString::fromLatin1(locale), window);
    }
    {
        QWidget holder;
        holder.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.0);
        auto* card = MeetingCalendarDetails::fillingIn(QStringLiteral("Friday lunch"),
                                                       {QStringLiteral("Maren"), QStringLiteral("Tobin")},
                                                       QStringLiteral("10:15 AM"), &holder);
        card->resize(268, 112);
        // Before the hand-over the card shows nothing at all.
        shoot("tour-calendar-card", "before-hand-over", *card);
        // The two flags add up: the last picture has the card both handed over and revealed.
        card->setHandedOver(true);
        shoot("tour-calendar-card", "handed-over", *card);
        card->setRevealed(true);
        shoot("tour-calendar-card", "revealed", *card);
    }
}

} // namespace velm::gallery
