/*
 * Renders the logo widgets into images and judges them by the colour or opacity at chosen points,
 * next to some direct checks of the provider table. shot() sets the colour scheme through the
 * palette and renders at 2x, at() turns points into pixels of that image, and near() allows for
 * small blending differences. The stored theme comes from AppThemePreference::shared(), which
 * outlives each test. A test that attaches a local bus or installs local defaults therefore has to
 * undo that before its locals are destroyed.
 */
#include "ui/content/AppThemePreference.h"
#include "ui/content/IntelligenceLogo.h"
#include "ui/content/K4Logo.h"
#include "ui/content/LogoTilePainter.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/content/ModelLogo.h"
#include "ui/content/ProviderLogoTable.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;

namespace {

// The widgets are not told the scheme; the lightness of the window colour is what stands for it.
QPalette paletteFor(ColorScheme scheme)
{
    QPalette palette;
    palette.setColor(QPalette::Window,
                     scheme == ColorScheme::dark ? QColor(0x26, 0x26, 0x28) : QColor(0xF4, 0xF4, 0xF5));
    return palette;
}

/// The widget at 2x on a transparent ground.
QImage shot(QWidget& widget, QSize size, ColorScheme scheme = ColorScheme::light)
{
    widget.setPalette(paletteFor(scheme));
    widget.resize(size);
    // With a ratio of 2 the painter still works in points, so a 40 by 40 widget fills 80 by 80
    // pixels. The ratio goes back to 1 before returning, and callers get a plain pixel image.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    image.setDevicePixelRatio(1);
    return image;
}

/// The colour at (x, y) points of a 2x shot.
QColor at(const QImage& image, qreal x, qreal y)
{
    // For example, (20, 1.5) reads pixel (40, 3), so half points can be addressed exactly.
    return image.pixelColor(int(x * 2), int(y * 2));
}

// Alpha is compared too, so a transparent pixel does not pass for an opaque colour with the same
// channels.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Engine, provider and format together describe the model that ModelLogo draws on the grey
// gradient tile. The K4 case starts from the same model and changes only the id.
Model localWhisper()
{
    Model model;
    model.id = QStringLiteral("base.en");
    model.engine = EngineType::ggml;
    model.provider = IntelligenceProvider::velmorandine();
    model.format = IntelligenceProvider::openai();
    return model;
}

Model cloudModel(const IntelligenceProvider& provider)
{
    Model model;
    model.id = QStringLiteral("some-cloud-model");
    model.engine = EngineType::cloud;
    model.provider = provider;
    model.format = provider;
    return model;
}

} // namespace

TEST(Logos, EveryRowShowsItsBrandColourAtTheEdges)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const IntelligenceProvider& provider : ProviderLogoTable::providers()) {
            // The custom provider is checked by image name in the next test.
            if (provider == IntelligenceProvider::custom())
                continue;
            SCOPED_TRACE(provider.id.toStdString());
            // Of 40 points the glyph takes 30, which leaves a band of 5 on each side. The samples
            // lie 1.5 points from the edge and halfway along it, clear of both the glyph and the
            // corners.
            IntelligenceLogo logo(provider, 6, false, false, 0.75);
            const QImage image = shot(logo, {40, 40}, scheme);
            const QColor brand = ProviderLogoTable::style(provider).brandColor.resolved(scheme);
            // The glyph fills the middle three quarters: the bands around it
            // show the tile's fill.
            for (auto [x, y] : {std::pair{20.0, 1.5}, {1.5, 20.0}, {38.5, 20.0}, {20.0, 38.5}})
                EXPECT_TRUE(near(at(image, x, y), brand)) << x << "," << y;
            // Something other than the fill is drawn in the middle: the glyph.
            bool glyph = false;
            // The wide tolerance of 40 means that a slight shade of the fill does not count as a
            // glyph. The search stops at the first pixel that differs enough.
            for (int x = 8; x < 32 && !glyph; ++x) {
                for (int y = 8; y < 32 && !glyph; ++y)
                    glyph = !near(at(image, x, y), brand, 40);
            }
            EXPECT_TRUE(glyph);
        }
    }
}

TEST(Logos, UnmatchedProvidersTakeTheLastRow)
{
    // Each of these differs from a known provider in one respect or is wholly unknown: the first
    // keeps OpenAI's id with another host, the third keeps Ollama's with another scheme. An id
    // alone is therefore not enough to earn a brand tile.
    IntelligenceProvider lookalike = IntelligenceProvider::openai();
    lookalike.host = QStringLiteral("openai.example.net");
    const IntelligenceProvider unknown{
        QStringLiteral("acme"), QStringLiteral("Acme"), {}, IntelligenceProviderHostScheme::https};
    IntelligenceProvider plainOllama = IntelligenceProvider::ollama();
    plainOllama.hostScheme = IntelligenceProviderHostScheme::https;
    for (const IntelligenceProvider& provider : {lookalike, unknown, plainOllama}) {
        EXPECT_EQ(ProviderLogoTable::imageName(provider), QStringLiteral("providerVelmorandine"));
        IntelligenceLogo logo(provider, 6, false, false, 0.75);
        EXPECT_TRUE(near(at(shot(logo, {40, 40}), 20, 1.5), QColor(0x29, 0x29, 0x29)));
    }
    // Custom has a row of its own and does not fall through to the last one.
    EXPECT_EQ(ProviderLogoTable::imageName(IntelligenceProvider::custom()), QStringLiteral("providerOpenAI"));
}

TEST(Logos, LockedTileIsDarkerWithTheLockAtItsSize)
{
    IntelligenceLogo locked(IntelligenceProvider::openai(), 6, true, false, 0.75);
    const QImage b = shot(locked, {50, 50});
    const QColor brand(0x10, 0xA3, 0x7F);
    const QColor dimmed = at(b, 25, 2);
    // Black at 30 percent leaves 0.7 of each channel. Green is the telling one: 163 drops to about
    // 114, while red only goes from 16 to 11.
    EXPECT_NEAR(dimmed.red(), brand.red() * 0.7, 3);
    EXPECT_NEAR(dimmed.green(), brand.green() * 0.7, 3);
    EXPECT_TRUE(near(at(b, 25, 0.25), brand, 6)); // the layer sits 1 point inside the edge
    // The lock: the bright pixels lie within 0.36 of the side, centred.
    int left = 1000, right = -1;
    for (int x = 0; x < b.width(); ++x) {
        for (int y = 0; y < b.height(); ++y) {
            // The brand colour has a lightness of about 89, far below 200, so the tile's fill is
            // not counted as part of the lock.
            if (b.pixelColor(x, y).lightness() > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // If no pixel is bright enough, left stays 1000 and right stays -1, and the test stops here
    // instead of measuring nonsense.
    ASSERT_GE(right, left);
    const qreal lockWidth = (right - left + 1) / 2.0;
    EXPECT_LE(lockWidth, 0.36 * 50 + 1);
    EXPECT_GE(lockWidth, 0.2 * 50);
    // The sum is divided by 4: once by 2 for the middle of the two columns and again by 2 to go
    // from pixels to points.
    EXPECT_NEAR((left + right) / 4.0, 25, 1.5);

    // A locked K4 tile keeps its mark white (blurred).
    K4Logo k4(K4Colorway::graphite, 6, true);
    const QImage mark = shot(k4, {50, 50});
    int brightest = 0;
    for (int x = 10; x < 20; ++x) {
        for (int y = 10; y < 40; ++y)
            brightest = std::max(brightest, at(mark, x, y).lightness());
    }
    EXPECT_GT(brightest, 150);
}

TEST(Logos, WhisperGreyFollowsTheStoredPreference)
{
    NotificationCenter bus;
    AppTheme stored = AppTheme::system;
    // The callback reads the local variable by reference, and the bus is local too. Both end with
    // this test while the shared preference lives on, hence the detach() in the last line.
    AppThemePreference::shared().attach(bus, [&] { return stored; });
    ModelLogo logo(localWhisper(), IntelligenceProvider::velmorandine(), 6, false);
    // Under "system" the lighter pair, even in a dark appearance.
    QImage image = shot(logo, {40, 40}, ColorScheme::dark);
    // The fill is a vertical gradient, so it is sampled half a point from the top and half a point
    // from the bottom.
    EXPECT_TRUE(near(at(image, 20, 0.5), QColor(0x66, 0x66, 0x66), 6));
    EXPECT_TRUE(near(at(image, 20, 39.5), QColor(0x49, 0x49, 0x49), 6));
    stored = AppTheme::dark;
    image = shot(logo, {40, 40}, ColorScheme::dark);
    EXPECT_TRUE(near(at(image, 20, 0.5), QColor(0x66, 0x66, 0x66), 6)); // not until the change is posted
    bus.post(QString(notifications::appThemeDidChange));
    EXPECT_EQ(logo.appTheme(), AppTheme::dark);
    // The palette is light here and the tile still turns dark: this grey follows the stored
    // preference, not the appearance.
    image = shot(logo, {40, 40}, ColorScheme::light);
    EXPECT_TRUE(near(at(image, 20, 0.5), QColor(0x30, 0x30, 0x30), 6));
    EXPECT_TRUE(near(at(image, 20, 39.5), QColor(0x22, 0x22, 0x22), 6));
    stored = AppTheme::light;
    bus.post(QString(notifications::appThemeDidChange));
    EXPECT_TRUE(near(at(shot(logo, {40, 40}), 20, 0.5), QColor(0x66, 0x66, 0x66), 6));
    AppThemePreference::shared().detach();
}

TEST(Logos, ModelLogoChoosesTheTile)
{
    // With no model, the provider passed beside it picks the tile. The Groq case below shows the
    // reverse: a cloud model's own provider wins over that argument.
    ModelLogo none(std::nullopt, IntelligenceProvider::anthropic(), 6, false);
    EXPECT_TRUE(near(at(shot(none, {40, 40}), 20, 1.5), QColor(0xCC, 0x9B, 0x7A)));
    Model k4 = localWhisper();
    k4.id = QStringLiteral("k4-mini");
    ModelLogo graphite(k4, IntelligenceProvider::velmorandine(), 6, false);
    EXPECT_TRUE(near(at(shot(graphite, {40, 40}), 20, 1.5), QColor(0x1E, 0x1F, 0x22)));
    ModelLogo groq(cloudModel(IntelligenceProvider::groq()), IntelligenceProvider::velmorandine(), 6, false);
    EXPECT_TRUE(near(at(shot(groq, {40, 40}), 20, 1.5), QColor(0xF5, 0x4F, 0x35)));
}

TEST(Logos, ATileRenderedIntoA2xImageIsMadeAt2x)
{
    // A widget rendered into an image paints through a painter whose device
    // is the widget, at 1x: the tile must still be made at the image's 2x,
    // as a painter on the image itself makes it.
    for (const Model& model : {cloudModel(IntelligenceProvider::openai()), localWhisper()}) {
        SCOPED_TRACE(model.id.toStdString());
        ModelLogo logo(model, IntelligenceProvider::velmorandine(), 6, false);
        const QImage rendered = shot(logo, {40, 40});
        QImage direct(QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
        direct.setDevicePixelRatio(2);
        direct.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is changed and compared.
            QPainter painter(&direct);
            ModelLogo::paint(painter, QRectF(0, 0, 40, 40), model, IntelligenceProvider::velmorandine(), 6, false,
                             logo.appTheme(), ColorScheme::light);
        }
        direct.setDevicePixelRatio(1);
        // Exact equality is intended, with no tolerance: a tile made at 1x and scaled up would
        // differ along its edges. Passing logo.appTheme() to the direct paint keeps the preference
        // from causing a difference.
        EXPECT_EQ(rendered, direct);
    }
}

TEST(Logos, NonSquareFrameKeepsTheTileSquareAndCentred)
{
    // In a 60 by 30 frame the tile is 30 points square and runs from x = 15 to 45. Points 10 and
    // 50 are outside it, 16 and 44 just inside.
    IntelligenceLogo logo(IntelligenceProvider::meta(), 4, false, false, 0.75);
    const QImage image = shot(logo, {60, 30});
    EXPECT_EQ(at(image, 10, 15).alpha(), 0);
    EXPECT_EQ(at(image, 50, 15).alpha(), 0);
    EXPECT_TRUE(near(at(image, 16, 15), QColor(0x06, 0x68, 0xE1)));
    EXPECT_TRUE(near(at(image, 44, 15), QColor(0x06, 0x68, 0xE1)));
}

TEST(Logos, DownloadWedgeRevealsFromTwelveClockwise)
{
    const Model model = cloudModel(IntelligenceProvider::openai());
    const struct {
        qreal progress;
        bool downloading;
        int leftAlpha, rightAlpha;
    } cases[] = {
        {0.5, true, 102, 255}, {-0.2, true, 102, 102}, {0, true, 102, 102},
        {1.0, true, 255, 255}, {0.5, false, 255, 255}, {std::numeric_limits<qreal>::quiet_NaN(), true, 102, 102},
        {7, true, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        ModelDownloadProgressLogo logo(model, c.progress, c.downloading, false, 40, 6);
        const QImage image = shot(logo, {40, 40});
        // Bands clear of the glyph: the left and right halves.
        EXPECT_NEAR(at(image, 3, 12).alpha(), c.leftAlpha, 3);
        EXPECT_NEAR(at(image, 37, 28).alpha(), c.rightAlpha, 3);
    }
}

TEST(Logos, ClicksPassThrough)
{
    QWidget host;
    host.resize(200, 50);
    // The host is the parent of all four logos and deletes them when it goes out of scope.
    auto* a = new IntelligenceLogo(IntelligenceProvider::openai(), 6, false, false, 0.75, &host);
    auto* b = new K4Logo(K4Colorway::graphite, 6, false, &host);
    auto* c = new ModelLogo(std::nullopt, IntelligenceProvider::openai(), 6, false, &host);
    auto* d = new ModelDownloadProgressLogo(localWhisper(), 0.3, true, false, 40, 6, &host);
    int x = 0;
    for (QWidget* logo : std::initializer_list<QWidget*>{a, b, c, d}) {
        logo->setGeometry(x, 0, 40, 40);
        EXPECT_EQ(host.childAt(x + 20, 20), nullptr);
        x += 45;
    }
}

TEST(Logos, PreferenceFollowsTheApplicationBusAndDefaults)
{
    // What the appearance service does when the user picks a theme: store
    // "appTheme" in the standard defaults and post on the application's bus.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    UserDefaults::setStandard(&defaults);
    // Drops any source attached earlier, so that the preference reads the standard defaults and
    // listens on the default notification centre.
    AppThemePreference::shared().detach();
    IntelligenceLogo logo(IntelligenceProvider::openai(), 6, false, true, 0.75);
    // The new in-memory store holds no theme yet, and a missing value reads as system.
    EXPECT_EQ(logo.appTheme(), AppTheme::system);
    defaults.setValue(QString::fromLatin1(kAppThemeKey), QStringLiteral("dark"));
    NotificationCenter::defaultCenter().post(QString(notifications::appThemeDidChange));
    EXPECT_EQ(logo.appTheme(), AppTheme::dark);
    // The defaults object is local, so the global pointer to it has to be cleared before the test
    // returns.
    UserDefaults::setStandard(nullptr);
}

TEST(Logos, NoteDestinationBrandsHaveTilesAndUnknownNamesALetter)
{
    // A name without a row, such as shareZettel, gets a grey tile and the letter that follows
    // "share", here Z. The letter is filled in even for brands that have an image, while the
    // resource path is empty for those that have none.
    const struct {
        const char* asset;
        QColor brand;
        bool hasSvg;
        QChar letter;
    } cases[] = {
        {"shareSlack", QColor(0x4A, 0x15, 0x4B), false, u'S'},
        {"shareTeams", QColor(0x50, 0x59, 0xC9), false, u'T'},
        {"shareObsidian", QColor(0x7C, 0x3A, 0xED), true, u'O'},
        {"shareNotion", QColor(Qt::white), true, u'N'},
        {"shareGmail", QColor(Qt::white), true, u'G'},
        {"shareZettel", QColor(0x8E, 0x8E, 0x93), false, u'Z'},
    };
    for (const auto& c : cases) {
        const QString asset = QString::fromLatin1(c.asset);
        EXPECT_EQ(ProviderLogoTable::brandStyle(asset).brandColor.resolved(ColorScheme::light), c.brand) << c.asset;
        const ProviderLogoTable::Glyph glyph = ProviderLogoTable::glyph(asset);
        EXPECT_EQ(!glyph.resource.isEmpty(), c.hasSvg) << c.asset;
        if (c.hasSvg) {
            EXPECT_TRUE(QFile::exists(glyph.resource)) << c.asset;
        }
        EXPECT_EQ(glyph.letter, c.letter) << c.asset;
    }

    // The tile is drawn at the size it is given, brand colour at the edge.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        LogoTilePainter::paint(painter, QRectF(0, 0, 40, 40), LogoTilePainter::BrandTile{QStringLiteral("shareSlack"), 0},
                               ColorScheme::light);
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0x4A, 0x15, 0x4B));
    // Counts the pixels that differ from the fill. Slack has no image resource, so what is found
    // here is its letter; more than 40 of the 1600 pixels rules out a few stray ones.
    int letterPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            letterPixels += image.pixelColor(x, y) != QColor(0x4A, 0x15, 0x4B);
    EXPECT_GT(letterPixels, 40); // the white mark
}
