/*
 * Pictures logo tiles, application icons, the tone slider and the example text by building them in
 * fixed states and passing them to the shoot callback. States that would pass in time are held
 * still: the slider gets a scheduler that does not fire, and the text's animations are paused at a
 * chosen moment. Some shots change state shared by the whole process, namely the theme preference,
 * the icon theme and the reduced-motion source, and each of these is released or restored before
 * the objects behind it go away. Widgets live until the end of their block, so a picture must be
 * taken during the callback.
 */
#include "ContentViewsGallery.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/linux/DesktopFileApplications.h"
#include "ui/content/AppThemePreference.h"
#include "ui/content/InstalledAppIcon.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "ui/content/IntelligenceLogo.h"
#include "ui/content/K4Logo.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/content/ModelLogo.h"
#include "ui/content/ProviderLogoTable.h"
#include "ui/content/ToneExampleText.h"
#include "ui/content/ToneSlider.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/motion/SpringAnimation.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

namespace velm::gallery {

namespace {

constexpr int kTile = 28;
constexpr int kGap = 8;

/// Places `widgets` (children of `host`) in rows of `perRow` tiles.
void grid(QWidget& host, const QList<QWidget*>& widgets, int perRow, int side = kTile)
{
    // Tiles fill each row from left to right. With a side of 28 and a gap of 8 the step is 36, so
    // at six per row tile 7 stands in column 1 of row 1, at 44, 44.
    for (int i = 0; i < widgets.size(); ++i)
        widgets[i]->setGeometry(kGap + (i % perRow) * (side + kGap), kGap + (i / perRow) * (side + kGap), side, side);
    // The division rounds up so that a part-filled last row is counted. Eight tiles at four per
    // row give (8 + 3) / 4 = 2 rows and a host of 152 by 80. The width is that of a full row even
    // when there are fewer tiles.
    const int rows = (int(widgets.size()) + perRow - 1) / perRow;
    host.resize(kGap + perRow * (side + kGap), kGap + rows * (side + kGap));
}

/// Delays that never come: held states stay held for the picture.
class HeldScheduler final : public DelayScheduler {
    struct Never : Handle {
        void cancel() override {}
    };

public:
    // The callback is dropped, yet a real handle is returned, so a caller can keep and cancel it
    // without a null check.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Never>(); }
};

// Provider and format differ on purpose of the picture: the model is listed under velmorandine
// while its format is openai, which separates it from the plain openai model of the download logo.
Model localWhisper()
{
    Model model;
    model.id = QStringLiteral("base.en");
    model.engine = EngineType::ggml;
    model.provider = IntelligenceProvider::velmorandine();
    model.format = IntelligenceProvider::openai();
    return model;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // The file is closed when it goes out of scope, so its content is on disk before the caller
    // goes on to read the folder.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

/// An application icon of our own: a rounded square with a letter.
QImage appPicture(QColor color, QChar letter)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting. Otherwise the
    // corners outside the rounded square would hold garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QString(letter));
    return image;
}

void shootLogos(const ShootFunction& shoot)
{
    {
        QWidget host;
        QList<QWidget*> tiles;
        for (const IntelligenceProvider& provider : ProviderLogoTable::providers())
            tiles.append(new IntelligenceLogo(provider, 6, false, false, 0.75, &host));
        // This provider is put together by hand instead of coming from the table, to picture the
        // tile of a provider known by its id and name alone.
        tiles.append(new IntelligenceLogo(
            {QStringLiteral("acme"), QStringLiteral("Acme"), {}, IntelligenceProviderHostScheme::https}, 6, false,
            false, 0.75, &host));
        grid(host, tiles, 6);
        shoot("provider-logos", "rest", host);
    }
    {
        // The variants, the Whisper tile under each theme preference.
        NotificationCenter bus;
        AppTheme stored = AppTheme::system;
        // The lambda reads the local variable by reference, so a later assignment to it changes
        // the preference without attaching again.
        AppThemePreference::shared().attach(bus, [&stored] { return stored; });
        QWidget host;
        QList<QWidget*> tiles{
            new IntelligenceLogo(IntelligenceProvider::openai(), 6, true, false, 0.75, &host),
            new IntelligenceLogo(IntelligenceProvider::anthropic(), 6, true, false, 0.75, &host),
            new IntelligenceLogo(IntelligenceProvider::custom(), 6, false, false, 0.75, &host),
            new IntelligenceLogo(IntelligenceProvider::custom(), 6, true, false, 0.75, &host),
            new ModelLogo(localWhisper(), IntelligenceProvider::velmorandine(), 6, false, &host),
        };
        // The Whisper tile above was built while the preference was still system, and the ones
        // below are built under dark. No notification is posted, so the earlier tile is not told
        // of the change.
        stored = AppTheme::dark;
        tiles.append(new ModelLogo(localWhisper(), IntelligenceProvider::velmorandine(), 6, false, &host));
        tiles.append(new ModelLogo(localWhisper(), IntelligenceProvider::velmorandine(), 6, true, &host));
        tiles.append(new ModelLogo(std::nullopt, IntelligenceProvider::velmorandine(), 6, false, &host));
        grid(host, tiles, 4);
        shoot("logo-variants", "rest", host);
        // The attached bus and lambda refer to locals of this block. They must be let go before it
        // ends, or the shared preference would keep dangling references.
        AppThemePreference::shared().detach();
    }
    {
        QWidget host;
        grid(host,
             {new K4Logo(K4Colorway::graphite, 6, false, &host), new K4Logo(K4Colorway::graphite, 6, true, &host)}, 2,
             40);
        shoot("k4-logo", "graphite", host);
    }
    {
        Model model;
        model.id = QStringLiteral("gpt");
        model.provider = IntelligenceProvider::openai();
        model.format = IntelligenceProvider::openai();
        QWidget host;
        QList<QWidget*> logos;
        // The first value lies below zero to picture progress that is out of range, next to both
        // ends and the middle.
        for (qreal progress : {-0.2, 0.0, 0.5, 1.0})
            logos.append(new ModelDownloadProgressLogo(model, progress, true, false, 40, 8, &host));
        grid(host, logos, 4, 40);
        shoot("download-logo", "progress", host);
    }
}

// Builds a small icon theme and matching desktop entries in a temporary folder, then points Qt's
// icon lookup at it. The pictures thus do not depend on which applications the machine has.
void shootAppIcons(const ShootFunction& shoot)
{
    QTemporaryDir root;
    const QString folder = root.filePath("applications");
    const QString theme = root.filePath("icons/hicolor");
    QDir().mkpath(folder);
    QDir().mkpath(theme + "/64x64/apps");
    // Qt's theme loader finds the sizes of a theme through this index. The Directories entry must
    // name the same subfolder that was just created, or the pictures in it are not found.
    writeFile(theme + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n"
                                      "[64x64/apps]\nSize=64\nContext=Applications\nType=Fixed\n");
    const struct {
        const char* name;
        QColor color;
    } apps[] = {
        {"Notes", QColor(0xF5, 0xA6, 0x23)}, {"Mail", QColor(0x1E, 0x88, 0xE5)}, {"Chat", QColor(0x43, 0xA0, 0x47)}};
    for (const auto& app : apps) {
        // One string serves as the picture's file name and as the Icon key of the desktop entry,
        // so the two cannot drift apart. Notes becomes gallery-notes, saved as gallery-notes.png.
        const QString icon = QStringLiteral("gallery-%1").arg(QLatin1String(app.name)).toLower();
        appPicture(app.color, QLatin1Char(app.name[0])).save(theme + "/64x64/apps/" + icon + ".png");
        writeFile(folder + "/" + app.name + ".desktop",
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\n").arg(app.name, icon).toUtf8());
    }
    // Search paths and theme name belong to the whole process, so both are read before they are
    // replaced and can be put back after the shots.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({root.filePath("icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    {
        DesktopFileApplications applications({folder});
        InstalledAppIconIndex index(applications, {folder});
        InstalledAppIcon found(index, QStringLiteral("Notes"));
        found.resize(32, 32);
        shoot("app-icon", "found", found);
        // No desktop entry is written for this name, so the lookup finds no application and the
        // generic picture is shown.
        InstalledAppIcon generic(index, QStringLiteral("Safari"));
        generic.resize(32, 32);
        shoot("app-icon", "generic", generic);
        OverlappingAppIcons row(index, {QStringLiteral("Notes"), QStringLiteral("Mail"), QStringLiteral("Chat")}, 32,
                                0.3);
        row.resize(row.sizeHint());
        shoot("app-icon-row", "rest", row);
    }
    // Put back after the icon widgets and the index are gone, and before the temporary folder is
    // removed, so that Qt is not left searching a deleted path.
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

void shootToneSlider(const ShootFunction& shoot)
{
    // Declared ahead of the sliders that use it, so it is destroyed after them.
    HeldScheduler held;
    const qreal slop = ToneSlider::kHitSlop;
    for (int stop = 0; stop < 5; ++stop) {
        ToneSlider slider(5);
        slider.resize(slider.sizeHint());
        slider.setSelectedIndex(stop);
        shoot("tone-slider", QStringLiteral("stop-%1").arg(stop), slider);
    }
    // Gives each drag picture a new slider resting on stop 2, the middle of the five, with its
    // delays held. A drag left unfinished in one picture cannot affect the next.
    auto make = [&] {
        auto slider = std::make_unique<ToneSlider>(5);
        slider->resize(slider->sizeHint());
        slider->setScheduler(held);
        slider->setSelectedIndex(2);
        return slider;
    };
    auto pressed = make();
    // The arguments are the position, the distance from the press and a time. A zero distance
    // makes this the start of the drag, and the drag is not ended, so the pressed look remains.
    pressed->dragChanged(QPointF(slop + 50, 12), {}, 1);
    shoot("tone-slider", "pressed", *pressed);
    auto stretched = make();
    stretched->dragChanged(QPointF(slop + 50, 12), {}, 1);
    // The distances must agree with the positions: 55 - 50 = 5 here and 62 - 50 = 12 in the next
    // step. The time grows by just 0.01 per step, so this is a quick movement made of small steps.
    stretched->dragChanged(QPointF(slop + 55, 12), {5, 0}, 1.01);
    stretched->dragChanged(QPointF(slop + 62, 12), {12, 0}, 1.02);
    shoot("tone-slider", "stretched", *stretched);
    auto leading = make();
    leading->dragChanged(QPointF(slop + 50, 12), {}, 1);
    // From 50 to -60 is a distance of -110, which takes the pointer past the leading end in one
    // step.
    leading->dragChanged(QPointF(slop - 60, 12), {-110, 0}, 1.5);
    shoot("tone-slider", "overshoot-leading", *leading);
    auto trailing = make();
    trailing->dragChanged(QPointF(slop + 50, 12), {}, 1);
    // The mirror of the leading case: from 50 to 160 is +110, past the other end.
    trailing->dragChanged(QPointF(slop + 160, 12), {110, 0}, 1.5);
    shoot("tone-slider", "overshoot-trailing", *trailing);
}

// Freezes the text's two animations at the same moment. Events are processed first so that queued
// work is done before the freeze. Pausing stops the clock, and setting the time then computes the
// values for that instant, so the picture does not depend on the machine's speed.
void holdEntrance(ToneExampleText& text, int milliseconds)
{
    QCoreApplication::processEvents();
    // The cast gives both list entries the same pointer type, which the braced list needs to be
    // deduced.
    for (QVariantAnimation* animation :
         {static_cast<QVariantAnimation*>(text.enterAnimation()), text.tintAnimation()}) {
        animation->pause();
        animation->setCurrentTime(milliseconds);
    }
}

void shootExampleText(const ShootFunction& shoot)
{
    const QString casual = QStringLiteral("hey, running late\nsee you in 10");
    const auto make = [&] {
        auto text = std::make_unique<ToneExampleText>(casual);
        text->resize(220, text->heightForWidth(220));
        return text;
    };
    auto rest = make();
    shoot("example-text", "rest", *rest);
    auto changed = make();
    changed->setText(QStringLiteral("Hello, I am running late.\nI will see you in ten minutes."));
    // The new text is longer and can wrap to another height, so the size is computed again before
    // the entrance is frozen. The punctuation case below keeps its first size, as it adds just two
    // marks.
    changed->resize(220, changed->heightForWidth(220));
    holdEntrance(*changed, 120);
    shoot("example-text", "word-change", *changed);
    auto punctuation = make();
    punctuation->setText(QStringLiteral("hey, running late!\nsee you in 10."));
    holdEntrance(*punctuation, 90);
    shoot("example-text", "punctuation-change", *punctuation);
}

} // namespace

void shootContentViews(const ShootFunction& shoot, ColorScheme)
{
    // The slider's stretch and the text's entrance are pictured in motion.
    ScriptedMotionPreference motion(true);
    // Set before any widget is built, so that all of them start with motion allowed. The shared
    // object keeps a pointer to a local, which is why it is cleared at the end of this function.
    ReducedMotion::shared().setSource(&motion);
    shootLogos(shoot);
    shootAppIcons(shoot);
    shootToneSlider(shoot);
    shootExampleText(shoot);
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery
