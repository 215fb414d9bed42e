/*
 * Checks how an application name is turned into an icon and how a row of such icons is painted.
 * The fixture gives each test its own temporary tree of desktop entries and a small icon theme,
 * and points DesktopFileApplications and InstalledAppIconIndex at it. Every theme icon is one flat
 * colour, so a single pixel tells which file was picked. Entries are written after the index
 * exists, so a test calls invalidate() or waits for the changed signal before it expects to find
 * them.
 */
#include "ui/content/InstalledAppIcon.h"
#include "ui/content/InstalledAppIconIndex.h"

#include "platform/linux/DesktopFileApplications.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Two application folders (a user's and a system one) and a hicolor icon
/// theme with coloured squares, in a temporary XDG tree.
class AppFixture : public ::testing::Test {
protected:
    // The tree and the theme are written before the two objects that read them are made. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        user = root.filePath("user/applications");
        system = root.filePath("system/applications");
        QDir().mkpath(user);
        QDir().mkpath(system);
        const QString theme = root.filePath("icons/hicolor");
        QDir().mkpath(theme + "/32x32/apps");
        // Qt finds theme icons through this index: a folder that Directories does not list is not
        // searched, even if the image is there.
        write(theme + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                                      "[32x32/apps]\nSize=32\nContext=Applications\nType=Fixed\n");
        for (auto [name, color] : {std::pair{"red-app", Qt::red}, {"green-app", Qt::green}, {"blue-app", Qt::blue}})
            square(color).save(theme + "/32x32/apps/" + name + ".png");
        // These settings belong to the whole process, not to the fixture; every SetUp replaces
        // them with its own folder.
        QIcon::setThemeSearchPaths({root.filePath("icons")});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        applications = std::make_unique<DesktopFileApplications>(QStringList{user, system});
        index = std::make_unique<InstalledAppIconIndex>(*applications, QStringList{user, system});
    }

    static QImage square(QColor color)
    {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }
    static void write(const QString& path, const QByteArray& content)
    {
        // The destructor closes the file on return, so the content is on disk before an index
        // looks for it. A failed ASSERT leaves only this helper, not the calling test.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void entry(const QString& folder, const QString& file, const QString& name, const QString& icon)
    {
        write(folder + "/" + file, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\nExec=true\n")
                                       .arg(name, icon)
                                       .toUtf8());
    }
    /// The middle colour of an icon.
    QColor colourOf(const QString& name) { return index->icon(name).pixmap(32).toImage().pixelColor(16, 16); }

    // Members are destroyed in reverse order: the index goes before the applications it was built
    // from, and the folder is removed last.
    QTemporaryDir root;
    QString user, system;
    std::unique_ptr<DesktopFileApplications> applications;
    std::unique_ptr<InstalledAppIconIndex> index;
};

} // namespace

TEST_F(AppFixture, LookupOrderAndIconSources)
{
    entry(system, "org.example.Editor.desktop", "Editor", "blue-app");
    entry(user, "editor-user.desktop", "Editor", "red-app"); // the user's folder comes first
    entry(system, "viewer.desktop", "Viewer", "green-app");  // found by file name too
    const QString absolute = root.filePath("pictures/icon.png");
    QDir().mkpath(root.filePath("pictures"));
    square(QColor(200, 100, 0)).save(absolute);
    entry(system, "painter.desktop", "Painter", absolute);
    index->invalidate();
    // Both folders hold an entry named Editor, and red rather than blue shows that the first
    // folder in the list wins.
    EXPECT_EQ(colourOf("Editor"), QColor(Qt::red));
    EXPECT_EQ(colourOf("viewer"), QColor(Qt::green));
    EXPECT_EQ(colourOf("Viewer"), QColor(Qt::green));
    EXPECT_EQ(colourOf("Painter"), QColor(200, 100, 0));
    EXPECT_TRUE(index->hasOwnIcon("Painter"));
}

TEST_F(AppFixture, SubfolderRuleCaseAndGenericIcon)
{
    QDir().mkpath(system + "/suite/deeper");
    entry(system + "/suite", "Suite.desktop", "Suite", "green-app");
    entry(system + "/suite/deeper", "Deep.desktop", "Deep", "red-app");
    index->invalidate();
    EXPECT_TRUE(index->hasOwnIcon("Suite"));
    EXPECT_FALSE(index->hasOwnIcon("Deep"));  // two levels down is not searched
    EXPECT_FALSE(index->hasOwnIcon("suite")); // letter case must match
    // Names from other machines' mode files and hostile names: looked up,
    // never used as paths, generic icon.
    write(root.filePath("user/evil.desktop"), "[Desktop Entry]\nName=Evil\nIcon=red-app\n");
    // evil.desktop lies one level above the user's application folder, so "../evil" would reach it
    // if names were joined to folder paths; "../../user/evil" would do so from the system folder
    // as well.
    for (const char* name : {"", "Safari", "../evil", "../../user/evil", "a/b", "..", "Suite\\x"}) {
        EXPECT_FALSE(index->hasOwnIcon(QString::fromUtf8(name))) << name;
        EXPECT_FALSE(index->icon(QString::fromUtf8(name)).isNull()) << name;
    }
    // Broken entries and icons: skipped without a crash.
    write(system + "/garbage.desktop", QByteArray(5000, '\xff'));
    write(system + "/noicon.desktop", "[Desktop Entry]\nName=NoIcon\n");
    write(root.filePath("not-an-image.png"), "plain text");
    entry(system, "broken.desktop", "Broken", root.filePath("not-an-image.png"));
    entry(system, "missing.desktop", "Missing", root.filePath("nowhere.png"));
    entry(system, "unthemed.desktop", "Unthemed", "no-such-icon");
    // This one is a valid image, so it is its size that gets it turned down: 5000 by 5000 pixels
    // at four bytes each decode to 100 MB.
    QImage huge(5000, 5000, QImage::Format_RGB32);
    huge.fill(Qt::red);
    huge.save(root.filePath("huge.png"));
    entry(system, "huge.desktop", "Huge", root.filePath("huge.png"));
    index->invalidate();
    for (const char* name : {"garbage", "NoIcon", "Broken", "Missing", "Unthemed", "Huge"})
        EXPECT_FALSE(index->hasOwnIcon(QString::fromUtf8(name))) << name;
}

TEST_F(AppFixture, IndexIsRebuiltWhenAnEntryIsAdded)
{
    // Asking before the entry exists makes the index answer "no" once, so the rebuild also has to
    // replace that earlier answer.
    EXPECT_FALSE(index->hasOwnIcon("Later"));
    // The spy has to exist before the entry is written, or the signal could be missed. The wait
    // below runs the event loop, through which the notice arrives.
    QSignalSpy changed(index.get(), &InstalledAppIconIndex::changed);
    entry(system, "later.desktop", "Later", "blue-app");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(index->hasOwnIcon("Later"));
    EXPECT_EQ(colourOf("Later"), QColor(Qt::blue));
}

TEST_F(AppFixture, RowOverlapsAndShadesAllButTheFirst)
{
    entry(system, "red.desktop", "Red", "red-app");
    index->invalidate();
    // Each further icon adds only its uncovered part: 20 * (1 - 0.3) = 14, so three take 14 + 14 +
    // 20 = 48. An empty row is 0 wide, not a negative overlap.
    EXPECT_EQ(OverlappingAppIcons::rowWidth(3, 20, 0.3), 48);
    EXPECT_EQ(OverlappingAppIcons::rowWidth(0, 20, 0.3), 0);
    EXPECT_EQ(OverlappingAppIcons::rowWidth(3, 20, 0), 60);

    OverlappingAppIcons row(*index, {"Red", "Red", "Red"}, 20, 0);
    EXPECT_EQ(row.sizeHint(), QSize(60, 20));
    row.resize(row.sizeHint());
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row.render(&image, {}, {}, QWidget::DrawChildren);
    // The first icon unshaded; the others 15 percent darker at their left
    // edge, fading to nothing at their right.
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::red));
    // Without overlap the second and third icons start at 20 and 40, and left + 19 is their last
    // column. Red there runs from about 217 up to 255.
    for (int left : {20, 40}) {
        EXPECT_NEAR(image.pixelColor(left, 10).red(), 255 * 0.85, 3);
        EXPECT_NEAR(image.pixelColor(left + 19, 10).red(), 255, 3);
    }

    // Overlapping: the first lies on top; the second shows from 14 points.
    OverlappingAppIcons fanned(*index, {"Red", "Unknown app", "Red"}, 20, 0.3);
    EXPECT_EQ(fanned.sizeHint(), QSize(48, 20));
    fanned.resize(fanned.sizeHint());
    QImage fan(fanned.size(), QImage::Format_ARGB32_Premultiplied);
    fan.fill(Qt::transparent);
    fanned.render(&fan, {}, {}, QWidget::DrawChildren);
    // The second icon spans 14 to 34 and the first covers it up to 19. Column 19 is therefore
    // still the first icon, while 22 shows the second and lies before the third, which starts at
    // 28.
    EXPECT_EQ(fan.pixelColor(19, 10), QColor(Qt::red));
    EXPECT_NE(fan.pixelColor(22, 10), QColor(Qt::red)); // the generic icon, not a hole
}
