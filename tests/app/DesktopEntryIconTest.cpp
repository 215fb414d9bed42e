// The Icon of the desktop entries the program writes: the icon's name for an
// installed program whose theme the desktop searches, the icon file's
// absolute path otherwise; and every written entry is valid.
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include "app/DesktopEntryIcon.h"
#include "app/LaunchOnLogin.h"
#include "app/UrlSchemeRegistration.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace velm;
using namespace velm::test;

namespace {

/// A prefix laid out as the install leaves it: bin/velmorandine and the scalable icon.
struct FakeInstall {
    // `root` must stay first: the fields after it are initialised in order and create their files
    // inside it. `share` is what a test passes as a searched data directory.
    TempDir root;
    QString executable = root.write("bin/velmorandine", "#!/bin/sh\n");
    QString icon = root.write("share/icons/hicolor/scalable/apps/velmorandine.svg", "<svg/>");
    QString share = root.filePath("share");
};

/// Sets one environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value) : m_name(name)
    {
        // Kept as an optional so that a variable that was unset is removed again at the end, not
        // left behind as an empty string.
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedVariable()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Returns the text after the first `Icon=`, which is 5 characters long. A missing line and an
// empty value both give an empty string.
QString iconLine(const QString& entry)
{
    for (const QString& line : entry.split(u'\n')) {
        if (line.startsWith(QLatin1String("Icon=")))
            return line.mid(5);
    }
    return {};
}

// A file that can't be opened reads as empty, so a missing entry shows up as a failed comparison
// in the caller.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// desktop-file-validate's complaints about `path`; empty when it accepts the file.
std::optional<QString> validationErrors(const QString& path)
{
    // No value means the tool is not installed, which the caller must tell apart from an empty
    // string, the sign of a valid file.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {path});
    if (!process.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromUtf8(process.readAll());
    // Output counts as a complaint even with exit code 0, so warnings fail the test as well. A
    // silent failure is given a text of its own, since an empty result would read as success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !output.trimmed().isEmpty())
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
    return QString();
}

} // namespace

TEST(DesktopEntryIcon, AnInstalledProgramNamesItsIconWhenTheDesktopSearchesItsPrefix)
{
    FakeInstall install;
    // Compared in canonical form, because the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(DesktopEntryIcon::installedIconPath(install.executable), QFileInfo(install.icon).canonicalFilePath());
    // The slash added to the share folder checks that a search directory matches with or without
    // one at its end.
    EXPECT_EQ(DesktopEntryIcon::value(install.executable, {"/usr/share", install.share + "/"}), "velmorandine");
    // A prefix the session does not search: the entry still finds the file.
    EXPECT_EQ(DesktopEntryIcon::value(install.executable, {"/usr/local/share", "/usr/share"}),
              QFileInfo(install.icon).canonicalFilePath());
}

TEST(DesktopEntryIcon, AProgramOfTheBuildTreeGivesTheBuiltIconsPath)
{
    // Checked first, so that a build without an icon is reported as that and not as a wrong path
    // below.
    ASSERT_TRUE(QFileInfo(DesktopEntryIcon::buildTreeIconPath()).isFile()) << "the build made no icon";
    EXPECT_EQ(DesktopEntryIcon::value(VELM_APP_BINARY, {"/usr/share"}), DesktopEntryIcon::buildTreeIconPath());
    EXPECT_TRUE(QFileInfo(DesktopEntryIcon::value(VELM_APP_BINARY)).isAbsolute());
}

TEST(DesktopEntryIcon, TheWindowIconIsTheProgramsOwnIconDrawn)
{
    // The build tree's program: its windows and toasts draw the built icon.
    const QImage drawn = DesktopEntryIcon::windowIcon(VELM_APP_BINARY).pixmap(48, 48).toImage();
    ASSERT_FALSE(drawn.isNull()) << "no icon to draw";
    // A pixmap can have a size and still be fully transparent, so the test looks for one pixel
    // with some opacity and stops there.
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y) {
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = qAlpha(drawn.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(inked) << "the icon draws nothing";
}

TEST(DesktopEntryIcon, TheWindowIconIsDrawnFromTheThemesFixedSizesAndFromTheScalableIconWithoutThem)
{
    // The scalable icon draws red, the fixed sizes blue: the colour of the
    // drawn icon tells which it came from.
    const QByteArray red = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                           "<rect width='64' height='64' fill='#ff0000'/></svg>";
    const auto blueImage = [](int size) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255));
        return image;
    };
    const QList<int> sizes{16, 32, 64, 128};
    // The second pass leaves out only the 128 px image. The 32 px one drawn below exists in both
    // passes, so red in the second shows that an incomplete set is passed over as a whole.
    for (const bool everySize : {true, false}) {
        SCOPED_TRACE(everySize ? "every fixed size" : "the 128 px one missing");
        FakeInstall install;
        // Replaces the empty `<svg/>` written by FakeInstall, which has no colour to recognise.
        // Closing the file flushes it before the icon is read.
        QFile scalable(install.icon);
        ASSERT_TRUE(scalable.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scalable.write(red);
        scalable.close();
        for (const int size : sizes) {
            if (!everySize && size == 128)
                continue;
            // arg() fills both places of `%1x%1`, so 16 gives the folder `16x16`.
            const QString png = install.root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps").arg(size));
            ASSERT_TRUE(QDir().mkpath(png));
            ASSERT_TRUE(blueImage(size).save(png + QStringLiteral("/velmorandine.png")));
        }
        const QIcon icon = DesktopEntryIcon::windowIcon(install.executable);
        const QImage drawn = icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(drawn.isNull());
        const QColor centre = drawn.pixelColor(16, 16);
        if (everySize) {
            EXPECT_EQ(centre, QColor(0, 0, 255));
            // Sorted before comparing, because the order in which the icon lists its sizes is not
            // what is being tested.
            QList<int> available;
            for (const QSize& size : icon.availableSizes())
                available << size.width();
            std::sort(available.begin(), available.end());
            EXPECT_EQ(available, sizes);
        } else {
            EXPECT_EQ(centre, QColor(255, 0, 0)) << "an icon with a size missing was drawn from the others";
        }
    }
}

TEST(DesktopEntryIcon, TheWindowIconIsReadWhenFirstDrawnAndThenKept)
{
    // The idle tray program draws no window: its icon is not read at launch.
    // Here the icon's files appear only after the call, and what was read at
    // the first draw stays when they change again.
    FakeInstall install;
    const QString png = install.root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/velmorandine.png"));
    // A fatal assertion inside a lambda leaves only the lambda, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    const auto writeEverySize = [&](const QColor& colour) {
        for (const int size : {16, 32, 64, 128}) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(colour);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(png.arg(size)).absolutePath()));
            ASSERT_TRUE(image.save(png.arg(size)));
        }
    };
    // Taken while the fixed sizes don't exist yet; drawing blue afterwards is possible only if the
    // files are read later than this call.
    const QIcon icon = DesktopEntryIcon::windowIcon(install.executable);
    ASSERT_NO_FATAL_FAILURE(writeEverySize(QColor(0, 0, 255)));
    // Copied before anything is drawn, to show that the copy shares what the original reads at its
    // first draw.
    const QIcon copy = icon;
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(0, 0, 255));
    ASSERT_NO_FATAL_FAILURE(writeEverySize(QColor(0, 255, 0)));
    // Drawn at 64 px, a size not asked for before, so blue can't come from a pixmap cached at 32
    // px. The first draw must have kept the other sizes as well.
    EXPECT_EQ(copy.pixmap(64, 64).toImage().pixelColor(32, 32), QColor(0, 0, 255)) << "read again after its first draw";
    EXPECT_FALSE(copy.isNull());
}

TEST(DesktopEntryIcon, AProgramPackagedWithoutAnIconBesideItNamesTheThemesIcon)
{
    TempDir root;
    // Nothing is created under `usr/share`, so there is no icon file whose path could be given and
    // the theme name is the answer left.
    const QString executable = root.write("usr/bin/velmorandine", "#!/bin/sh\n");
    EXPECT_EQ(DesktopEntryIcon::value(executable, {"/usr/share"}), "velmorandine");
}

TEST(DesktopEntryIcon, TheWrittenEntriesCarryTheIconAndAreValid)
{
    FakeInstall install;
    TempDir home;
    // The installed program, on a desktop that searches its prefix.
    {
        // The variable holds for this block only and is restored before the build tree's entries
        // are written. Both writers are created and run inside it.
        const ScopedVariable dataDirs("XDG_DATA_DIRS", install.share + ":/usr/share");
        UrlSchemeRegistration handler(home.filePath("installed/applications"), home.filePath("installed/mimeapps.list"),
                                      install.executable);
        ASSERT_TRUE(handler.install());
        LaunchOnLogin autostart(home.filePath("installed/autostart"), install.executable);
        autostart.setEnabled(true);
        EXPECT_EQ(iconLine(readText(handler.entryPath())), "velmorandine");
        EXPECT_EQ(iconLine(readText(autostart.entryPath())), "velmorandine");
    }
    // The program of the build tree.
    UrlSchemeRegistration handler(home.filePath("build/applications"), home.filePath("build/mimeapps.list"),
                                  VELM_APP_BINARY);
    // Written to separate folders under the same home, so the installed entries are still there
    // for the validation below.
    ASSERT_TRUE(handler.install());
    LaunchOnLogin autostart(home.filePath("build/autostart"), VELM_APP_BINARY);
    autostart.setEnabled(true);
    EXPECT_EQ(iconLine(readText(handler.entryPath())), DesktopEntryIcon::buildTreeIconPath());
    EXPECT_EQ(iconLine(readText(autostart.entryPath())), DesktopEntryIcon::buildTreeIconPath());

    for (const char* entry : {"installed/applications/velmorandine.desktop", "installed/autostart/velmorandine.desktop",
                              "build/applications/velmorandine.desktop", "build/autostart/velmorandine.desktop"}) {
        const std::optional<QString> errors = validationErrors(home.filePath(entry));
        // Must come before the dereference below, since without the validator there is no value to
        // read. The icon checks above have run by then.
        if (!errors)
            SKIP_OR_FAIL_UNDER_CI("desktop-file-validate is not installed (desktop-file-utils)");
        EXPECT_EQ(*errors, QString()) << entry;
    }
}
