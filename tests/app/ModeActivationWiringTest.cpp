/*
 * Follows application names from stored dictations to the suggestions offered in the activation
 * component. Rows are saved to a real SQLite database, the wiring ranks the names found there, and
 * the source publishes that ranking beside a fixed list of installed applications. The component
 * then narrows the ranking to what can still be added.
 */
#include "app/ModeActivationWiring.h"

#include "DatabaseTestSupport.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "platform/linux/DesktopFileApplications.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/activation/AppActivationComponent.h"
#include "ui/content/InstalledAppIconIndex.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The catalogue key is the lower-cased name, so "Slack" gets "slack" and can match a row recorded
// in either case.
ActivationApp installed(const QString& name)
{
    ActivationApp app;
    app.name = name;
    app.displayName = name;
    app.catalogueKey = name.toLower();
    return app;
}

} // namespace

TEST(ModeActivationTopApps, TheMostDictatedIntoInstalledApplicationsFromTheDatabase)
{
    // Declared first and so destroyed last: the directory outlives the databases placed in it.
    test::TempDir dir;
    DatabaseManager database{dir.filePath(QStringLiteral("velmorandine.sqlite"))};
    ASSERT_TRUE(database.open());
    RecordingRepository repository{database, nullptr};
    // Shared by all calls of add, so row ids and folder paths stay unique across applications; the
    // first row gets 1700000001.
    int serial = 1700000000;
    const auto add = [&](const QString& app, int times, bool fromFile = false,
                         const QString& kind = RecordingKindText::dictation) {
        for (int index = 0; index < times; ++index) {
            auto row = test::makeRow(QString::number(++serial), QStringLiteral("words"), kind);
            // The application's name sits nested in the prompt context, under applicationContext
            // and then name.
            row.promptContext = QJsonObject{{"applicationContext", QJsonObject{{"name", app}}}};
            repository.saveRecording(row, {row.id, "/r/" + QString::number(serial), fromFile});
        }
    };
    add(QStringLiteral("Not Installed"), 4);
    add(QStringLiteral("slack"), 3);
    add(QStringLiteral("Zed"), 2);
    add(QStringLiteral("Gedit"), 1);
    // Firefox has ten rows, more than any other, but five came from files and five are meetings.
    // If either group counted, its five would beat the four of "Not Installed".
    add(QStringLiteral("Firefox"), 5, true);
    add(QStringLiteral("Firefox"), 5, false, RecordingKindText::meeting);

    ActivationAppSource source({[] {
                                    return QList<ActivationApp>{installed("Firefox"), installed("Gedit"),
                                                                installed("Slack"), installed("Zed")};
                                },
                                {},
                                [&database] { return ModeActivationWiring::topAppNames(database); }});
    source.refresh();
    // The names are compared only once the source has finished reading.
    ASSERT_TRUE(test::waitUntil([&] { return !source.isReading(); }));
    // The counts 4, 3 and 2 give this order; Gedit, with 1, does not make the list. Names stay as
    // recorded, installed or not.
    EXPECT_EQ(source.topAppNames(), (QStringList{"Not Installed", "slack", "Zed"}));

    DesktopFileApplications desktop{QStringList{}};
    InstalledAppIconIndex icons{desktop, {}};
    // Zed is passed as already held. Of the three ranked names only Slack remains, and Gedit is
    // not brought in to fill the gap.
    AppActivationComponent component({source, icons, nullptr, nullptr}, {QStringLiteral("Zed")}, {});
    QStringList offered;
    for (const ActivationApp& app : component.offeredTopApps())
        offered << app.name;
    // Found by lower-cased name; the uninstalled one is dropped, the held one left out.
    EXPECT_EQ(offered, (QStringList{"Slack"}));

    DatabaseManager closed{dir.filePath(QStringLiteral("never-opened.sqlite"))}; // no queue until opened
    EXPECT_TRUE(ModeActivationWiring::topAppNames(closed).isEmpty());
}
