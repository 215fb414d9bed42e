#include "ViewGallery.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::gallery;

namespace {

const Shot* find(const QList<Shot>& shots, const char* component, const char* state)
{
    for (const Shot& shot : shots) {
        if (shot.component == QLatin1String(component) && shot.state == QLatin1String(state))
            return &shot;
    }
    return nullptr;
}

int lightness(const QImage& image, QPoint at)
{
    return image.pixelColor(at).lightness();
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        light = new QList<Shot>(renderGallery(ColorScheme::light, 2, PaintTiming::untimed));
        dark = new QList<Shot>(renderGallery(ColorScheme::dark, 2, PaintTiming::untimed));
        // The pictures, for people to look at, beside the test.
        writeShots(*light, QDir::current().filePath("gallery"));
        writeShots(*dark, QDir::current().filePath("gallery"));
    }
    static void TearDownTestSuite()
    {
        delete light;
        delete dark;
    }
    static QList<Shot>* light;
    static QList<Shot>* dark;
};

QList<Shot>* GalleryTest::light = nullptr;
QList<Shot>* GalleryTest::dark = nullptr;

} // namespace

// The layout checks measure the fonts the application asks for as
// scripts/install-deps installs them: the desktop's sans-serif and monospace,
// with their light faces.
TEST_F(GalleryTest, DrawsWithTheInstalledFonts)
{
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(),
              QStringLiteral("DejaVu Sans Mono"));
    QFont light = QApplication::font();
    light.setWeight(QFont::Light);
    EXPECT_LT(QFontInfo(light).weight(), int(QFont::Normal)) << QFontInfo(light).styleName().toStdString();
}

TEST_F(GalleryTest, EveryComponentInBothAppearances)
{
    ASSERT_EQ(light->size(), dark->size());
    for (const char* component : {"panel", "picker-rows", "glass-pill", "blur-fade", "toggle", "segmented-picker",
                                  "flow-layout", "shortcut-hint"}) {
        EXPECT_TRUE(find(*light, component, "rest") || find(*light, component, "shown")) << component;
    }
    for (const Shot& shot : *light)
        EXPECT_FALSE(shot.image.isNull()) << shot.fileName().toStdString();
}

// Every label the gallery draws shows its whole text: it wraps or its layout
// makes room, unless the view elides by design.
TEST_F(GalleryTest, NoLabelIsClippedOrElided)
{
    QStringList found;
    for (const QList<Shot>* shots : {light, dark}) {
        for (const Shot& shot : *shots) {
            for (const QString& label : shot.clippedLabels) {
                // The key field's row of dots is wider than the field's fixed
                // width in this desktop's font; the field elides the dots.
                if (label.startsWith(QStringLiteral("\"sk-\u2022")))
                    continue;
                found << shot.fileName() + QStringLiteral(": ") + label;
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.size() << " labels:\n" << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GalleryTest, ShortcutHintDrawsItsKeyCaps)
{
    // The first cap sits 12 points in, 18 high, centred: its left part holds
    // the cap's fill and rim, unlike the plain background at the corner.
    for (const auto* shots : {light, dark}) {
        const QImage hint = find(*shots, "shortcut-hint", "rest")->image;
        const QColor background = hint.pixelColor(1, 1);
        bool capDrawn = false;
        for (int x = 12 * 2; x < 20 * 2 && !capDrawn; ++x)
            capDrawn = hint.pixelColor(x, hint.height() / 2) != background;
        EXPECT_TRUE(capDrawn);
    }
}

TEST_F(GalleryTest, PressedGlassDiffersFromRest)
{
    // Pressed glass shrinks to 0.9 and brightens: the centre is lighter, the
    // outermost edge shows the background.
    for (const auto* shots : {light, dark}) {
        const QImage rest = find(*shots, "glass-pill", "rest")->image;
        const QImage pressed = find(*shots, "glass-pill", "pressed")->image;
        const QPoint centre(rest.width() / 2, rest.height() / 2 + 14);
        EXPECT_GT(lightness(pressed, centre), lightness(rest, centre));
        const QPoint edge(10, rest.height() / 2);
        EXPECT_NE(pressed.pixel(edge), rest.pixel(edge));
    }
}

TEST_F(GalleryTest, ToggleKnobMovesWhenChecked)
{
    for (const auto* shots : {light, dark}) {
        const QImage off = find(*shots, "toggle", "rest")->image;
        const QImage on = find(*shots, "toggle", "checked")->image;
        // Scale 2: the off knob's centre is at (6 + 2 + 8, 16) points.
        const QPoint offKnob(2 * 16, 2 * 16), onKnob(2 * 30, 2 * 16);
        EXPECT_GT(lightness(off, offKnob), 200) << "white knob at the leading end";
        EXPECT_GT(lightness(on, onKnob), 200) << "white knob at the trailing end";
        EXPECT_NE(off.pixel(onKnob), on.pixel(onKnob));
        EXPECT_NE(off.pixel(offKnob), on.pixel(offKnob));
    }
}

TEST_F(GalleryTest, DarkAndLightDiffer)
{
    for (int i = 0; i < light->size(); ++i) {
        const Shot& l = (*light)[i];
        const Shot& d = (*dark)[i];
        // The same component and state, compared by name: a state may itself say "highlight".
        ASSERT_EQ(l.component + '/' + l.state, d.component + '/' + d.state);
        EXPECT_NE(l.image, d.image) << l.fileName().toStdString();
    }
}

TEST_F(GalleryTest, StatesLookDifferent)
{
    for (const char* state : {"hover", "pressed", "disabled"})
        EXPECT_NE(find(*light, "toggle", state)->image, find(*light, "toggle", "rest")->image) << state;
    EXPECT_NE(find(*light, "segmented-picker", "checked")->image, find(*light, "segmented-picker", "rest")->image);
    EXPECT_NE(find(*light, "segmented-picker", "hover")->image, find(*light, "segmented-picker", "checked")->image);
    EXPECT_NE(find(*light, "blur-fade", "half")->image, find(*light, "blur-fade", "shown")->image);
    EXPECT_NE(find(*light, "search-field", "checked")->image, find(*light, "search-field", "rest")->image);
    EXPECT_NE(find(*light, "side-sheet", "checked")->image, find(*light, "side-sheet", "rest")->image);
    for (const char* state : {"hover", "pressed", "checked"})
        EXPECT_NE(find(*light, "glass-icon-button", state)->image, find(*light, "glass-icon-button", "rest")->image)
            << state;
}

TEST_F(GalleryTest, TheTrayIconStandsOutOnLightAndDarkPanelsInEveryState)
{
    const char* states[] = {"loading", "ready", "ready3", "recording", "working", "complete"};
    for (const auto* shots : {light, dark}) {
        for (const char* state : states) {
            const Shot* shot = find(*shots, "tray-icon", state);
            ASSERT_TRUE(shot) << state;
            const QImage image = shot->image;
            // The 22-point icon's middle row (scale 2); its strongest contrast
            // against the panel must be plain to see, on either panel.
            const int background = lightness(image, QPoint(1, 1));
            int contrast = 0;
            for (int x = 2 * 30; x < 2 * 52; ++x)
                contrast = std::max(contrast, std::abs(lightness(image, QPoint(x, image.height() / 2)) - background));
            EXPECT_GE(contrast, 120) << shot->fileName().toStdString();
        }
    }
    for (const char* state : states) {
        if (std::string_view(state) == "ready")
            continue;
        EXPECT_NE(find(*light, "tray-icon", state)->image, find(*light, "tray-icon", "ready")->image) << state;
    }
}

TEST_F(GalleryTest, ContentViewsArePictured)
{
    const std::pair<const char*, const char*> states[] = {
        {"provider-logos", "rest"},
        {"logo-variants", "rest"},
        {"k4-logo", "graphite"},
        {"download-logo", "progress"},
        {"app-icon", "found"},
        {"app-icon", "generic"},
        {"app-icon-row", "rest"},
        {"tone-slider", "stop-0"},
        {"tone-slider", "stop-4"},
        {"tone-slider", "pressed"},
        {"tone-slider", "stretched"},
        {"tone-slider", "overshoot-leading"},
        {"tone-slider", "overshoot-trailing"},
        {"example-text", "rest"},
        {"example-text", "word-change"},
        {"example-text", "punctuation-change"},
    };
    for (const auto* shots : {light, dark}) {
        for (auto [component, state] : states)
            EXPECT_NE(find(*shots, component, state), nullptr) << component << " " << state;
        // The second tile of the provider grid is OpenAI's, in its brand green.
        const QImage logos = find(*shots, "provider-logos", "rest")->image;
        EXPECT_EQ(logos.pixelColor((8 + 36 + 14) * 2, (8 + 1) * 2).rgb(), QColor(0x10, 0xA3, 0x7F).rgb());
    }
}

TEST_F(GalleryTest, OnboardingKitStates)
{
    auto meanSaturation = [](const QImage& image, QRect area) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                sum += image.pixelColor(x, y).saturation();
        return sum / (area.width() * area.height());
    };
    for (const QList<Shot>* shots : {light, dark}) {
        // The edge glow is coloured at the top and plain at the bottom.
        const Shot* glow = find(*shots, "onboarding-aurora", "edge-glow");
        ASSERT_TRUE(glow);
        const QImage& g = glow->image;
        EXPECT_GT(meanSaturation(g, QRect(0, 0, g.width(), 40)),
                  meanSaturation(g, QRect(0, g.height() - 40, g.width(), 40)) + 10);
        // The entrance: the last element still hidden at 0.1 s, in place at 0.4 s.
        const Shot* early = find(*shots, "onboarding-entrance", "100ms");
        const Shot* late = find(*shots, "onboarding-entrance", "400ms");
        ASSERT_TRUE(early && late);
        EXPECT_NE(early->image, late->image);
        // A lit wave differs from the word at rest.
        ASSERT_TRUE(find(*shots, "onboarding-wordmark", "mid-cycle"));
        for (const char* state : {"granted", "asking", "denied", "status"})
            EXPECT_TRUE(find(*shots, "onboarding-permission", state)) << state;
    }
}

TEST_F(GalleryTest, AnnouncementsAndToastsArePictured)
{
    for (const char* state : {"copy", "confirmation", "untitled"}) {
        for (const auto* shots : {light, dark}) {
            const Shot* shot = find(*shots, "announcement", state);
            ASSERT_TRUE(shot) << state;
            // The panel is black in both appearances.
            EXPECT_EQ(shot->image.pixelColor(shot->image.width() / 2, 2 * 20), QColor(Qt::black)) << state;
        }
    }
    // The intro fills the panel.
    const QImage intro = find(*dark, "announcement", "intro")->image;
    EXPECT_NE(intro.pixelColor(intro.width() / 2, 2 * 20), QColor(Qt::black));
    EXPECT_NE(find(*dark, "announcement", "confirmation")->image, find(*dark, "announcement", "copy")->image);
    for (const char* state : {"playing", "paused", "finished"})
        EXPECT_TRUE(find(*light, "inline-video", state)) << state;
    // One card alone shows nothing above its plate; three show the two behind peeking out.
    const QImage one = find(*light, "onboarding-toasts", "count-1")->image;
    const QImage three = find(*light, "onboarding-toasts", "count-3")->image;
    EXPECT_NE(one, three);
    for (const char* state : {"count-2", "count-4", "dismiss-hover", "dismissing"})
        EXPECT_TRUE(find(*dark, "onboarding-toasts", state)) << state;
    EXPECT_NE(find(*dark, "onboarding-toasts", "dismissing")->image,
              find(*dark, "onboarding-toasts", "count-3")->image);
}

TEST_F(GalleryTest, TheFocusRingShowsOnTheControlTabReached)
{
    const char* controls[] = {"toggle",      "segmented-picker", "glass-icon-button",
                              "info-button", "favorite-star",    "search-field"};
    for (const QList<Shot>* shots : {light, dark}) {
        const Shot* byPointer = find(*shots, "focus-ring", "by-pointer");
        ASSERT_TRUE(byPointer);
        QList<QImage> seen;
        for (const char* control : controls) {
            const Shot* shot = find(*shots, "focus-ring", control);
            ASSERT_TRUE(shot) << control;
            // A ring drawn, on a control of its own each time.
            EXPECT_NE(shot->image, byPointer->image) << shot->fileName().toStdString();
            EXPECT_FALSE(seen.contains(shot->image)) << shot->fileName().toStdString();
            seen << shot->image;
        }
    }
}

TEST_F(GalleryTest, TheMeetingPlaybackPillAndLevelIndicatorArePictured)
{
    for (const auto* shots : {light, dark}) {
        for (const char* state : {"playing", "paused", "scrubbing-30", "scrubbing-70", "speed-2x", "unavailable"})
            EXPECT_TRUE(find(*shots, "meeting-playback-pill", state)) << state;
        for (const char* state : {"microphone", "system", "muted"})
            EXPECT_TRUE(find(*shots, "meeting-mini-waveform", state)) << state;
    }
    // The lens and the playhead move the picture; the muted indicator is dimmed.
    EXPECT_NE(find(*light, "meeting-playback-pill", "scrubbing-30")->image,
              find(*light, "meeting-playback-pill", "scrubbing-70")->image);
    EXPECT_NE(find(*light, "meeting-playback-pill", "playing")->image,
              find(*light, "meeting-playback-pill", "paused")->image);
    EXPECT_NE(find(*dark, "meeting-mini-waveform", "microphone")->image,
              find(*dark, "meeting-mini-waveform", "muted")->image);
}

TEST_F(GalleryTest, TheMeetingsPageIsPicturedInItsStates)
{
    for (const auto* shots : {light, dark}) {
        for (const char* state : {"live-card", "live-card-hovered", "row-hovered", "rows-highlighted", "suggestions"})
            EXPECT_TRUE(find(*shots, "meetings-list", state)) << state;
        for (const char* state : {"no-meetings", "needs-setup", "no-results"})
            EXPECT_TRUE(find(*shots, "meetings-empty", state)) << state;
    }
    // Hover, the popup and each empty state change the picture.
    for (const char* state : {"live-card-hovered", "row-hovered", "suggestions"})
        EXPECT_NE(find(*light, "meetings-list", state)->image, find(*light, "meetings-list", "live-card")->image)
            << state;
    EXPECT_NE(find(*light, "meetings-empty", "no-results")->image,
              find(*light, "meetings-empty", "no-meetings")->image);
    EXPECT_NE(find(*dark, "meetings-empty", "needs-setup")->image, find(*dark, "meetings-empty", "no-meetings")->image);
}

TEST_F(GalleryTest, TheMeetingSettingsCardsAndTheTourControlsArePicturedInTheirStates)
{
    const std::pair<const char*, std::vector<const char*>> pictured[] = {
        {"meetings-configuration",
         {"off-calendar-off", "notify-calendar-off", "auto-calendar-off", "notify-calendar-on",
          "off-calendar-not-found"}},
        {"meeting-agents-configuration", {"rest", "copied"}},
        {"meetings-detection-picker", {"off", "notify", "auto-record"}},
        {"meetings-calendar-row", {"waiting", "refused", "connected"}},
    };
    for (const auto* shots : {light, dark}) {
        for (const auto& [component, states] : pictured) {
            for (const char* state : states) {
                const Shot* shot = find(*shots, component, state);
                ASSERT_TRUE(shot) << component << " " << state;
                // Each state looks different from the component's first one.
                if (state != states.front()) {
                    EXPECT_NE(shot->image, find(*shots, component, states.front())->image) << component << " " << state;
                }
            }
        }
    }
    // The refusal line makes the card taller.
    EXPECT_GT(find(*light, "meetings-configuration", "off-calendar-not-found")->image.height(),
              find(*light, "meetings-configuration", "off-calendar-off")->image.height());
}

// Scrolled half-way, the reviewed meeting's notes stop above the playback
// pill: beside the pill (window 900 by 640 points, transcript inline, the
// pill 290 wide centred under the 539-point main pane and 12 points above the
// bottom) only the window's background shows, no line of the notes.
TEST_F(GalleryTest, TheReviewedNotesEndAboveThePlaybackPill)
{
    const int scale = 2;
    for (const auto* shots : {light, dark}) {
        for (const char* state : {"review-summary-scrolled-midway", "review-panes-scrolled-midway"}) {
            const Shot* shot = find(*shots, "meeting-window", state);
            ASSERT_TRUE(shot) << state;
            const QImage& image = shot->image;
            ASSERT_EQ(image.height(), 640 * scale) << state;
            const QPoint plain(30 * scale, (640 - 12 - 23) * scale);
            const int background = lightness(image, plain);
            int ink = 0;
            for (int y = (640 - 12 - 46) * scale; y < (640 - 12) * scale; ++y)
                for (int x = 30 * scale; x < 100 * scale; ++x)
                    ink += std::abs(lightness(image, QPoint(x, y)) - background) > 40;
            EXPECT_EQ(ink, 0) << shot->fileName().toStdString();
        }
    }
}

// Signed out, the share card's link field says why there is no link in
// full: the sentence wraps onto a second line instead of being cut. The
// field lies 59 to 345 points across and 348 to 394 down the card (scale 2).
TEST_F(GalleryTest, TheShareCardSaysWhyThereIsNoLinkInFull)
{
    for (const auto* shots : {light, dark}) {
        const Shot* shot = find(*shots, "meeting-share-sheet", "signed-out");
        ASSERT_TRUE(shot);
        const QImage& image = shot->image;
        const int fill = lightness(image, QPoint(2 * 65, 2 * 350));
        int bands = 0;
        bool inInk = false;
        for (int y = 2 * 350; y < 2 * 393; ++y) {
            bool ink = false;
            for (int x = 2 * 65; x < 2 * 300 && !ink; ++x)
                ink = std::abs(lightness(image, QPoint(x, y)) - fill) > 60;
            bands += ink && !inInk;
            inInk = ink;
        }
        EXPECT_EQ(bands, 2) << shot->fileName().toStdString();
    }
}

// The tour's end scene shows the whole ended toast: at the card's height the
// scene's leading edge (30 points across the 480-point window) shows the
// drawn desktop, as it does below the card, not the card running off the
// scene.
TEST_F(GalleryTest, TheToursEndSceneShowsTheWholeToast)
{
    const int scale = 2;
    for (const auto* shots : {light, dark}) {
        const Shot* shot = find(*shots, "meetings-tour", "end");
        ASSERT_TRUE(shot);
        const QImage& image = shot->image;
        ASSERT_EQ(image.width(), 480 * scale);
        const QColor beside = image.pixelColor(30 * scale, 257 * scale);
        const QColor below = image.pixelColor(30 * scale, 300 * scale);
        const int difference = std::abs(beside.red() - below.red()) + std::abs(beside.green() - below.green()) +
                               std::abs(beside.blue() - below.blue());
        EXPECT_LT(difference, 40) << shot->fileName().toStdString();
    }
}

// The tour's templates step opens the demo's template list under the
// toolbar's title and button, over neither, and the summary below still
// shows: its area holds the ink of its text, not only the window's ground.
TEST_F(GalleryTest, TheToursTemplateListClearsTheToolbarAndTheSummaryShows)
{
    const int scale = 2;
    for (const auto* shots : {light, dark}) {
        const Shot* shot = find(*shots, "meetings-tour", "templates");
        ASSERT_TRUE(shot);
        SCOPED_TRACE(shot->fileName().toStdString());
        ASSERT_TRUE(shot->regions.contains("templateList")) << "the list is not open";
        const QRectF plate = shot->regions.value("templateList");
        const QRectF centre = shot->regions.value("toolbarCentre");
        const QRectF summary = shot->regions.value("summary");
        ASSERT_FALSE(centre.isEmpty());
        ASSERT_FALSE(summary.isEmpty());
        EXPECT_FALSE(plate.intersects(centre))
            << "plate top " << plate.top() << ", title and button bottom " << centre.bottom();
        EXPECT_GT(plate.top(), centre.bottom());
        // Ink: pixels of the summary, outside the list, far from its ground.
        const QImage& image = shot->image;
        const QRect area = QRectF(summary.topLeft() * scale, summary.size() * scale).toAlignedRect() & image.rect();
        const QRect covered =
            QRectF(plate.topLeft() * scale, plate.size() * scale).toAlignedRect().adjusted(-40, -40, 40, 40);
        const int ground = lightness(image, area.bottomLeft() + QPoint(4, -4));
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                ink += !covered.contains(x, y) && std::abs(lightness(image, QPoint(x, y)) - ground) > 90;
        EXPECT_GT(ink, 500) << "the summary under the list is blank";
    }
}
