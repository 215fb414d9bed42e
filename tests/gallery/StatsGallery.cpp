// The usage statistics in the gallery, on fixed figures.
#include "StatsGallery.h"

#include "ui/pickers/VelmoPicker.h"
#include "ui/stats/StatsShareCardContent.h"
#include "ui/stats/StatsShareSheet.h"
#include "ui/stats/StatsShareState.h"
#include "ui/stats/TypingSpeedSheet.h"
#include "ui/stats/TypingSpeedTestSession.h"
#include "ui/stats/WeeklyStatsModel.h"
#include "ui/stats/WeeklyStatsView.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Answers with fixed figures whatever dates or typing speed are asked for, so the pictures depend
// neither on the day nor on stored recordings.
class GalleryQueries final : public StatsQueries {
public:
    RecordingStats weeklyStats(const QDateTime&, const QDateTime&, double) override
    {
        RecordingStats stats;
        stats.averageWordsPerMinute = 138.4;
        stats.totalWordsTranscribed = 2480;
        stats.totalAppsUsed = 6;
        stats.recordingCount = 41;
        stats.timeSaved = 45;
        stats.mostUsedMode = QStringLiteral("Email");
        return stats;
    }
    RecordingStats allTimeStats(double) override { return allTime(); }
    // Static, so the share sheets and the card image can use the same figures as the panel without
    // a queries object.
    static RecordingStats allTime()
    {
        RecordingStats stats;
        stats.averageWordsPerMinute = 152.9;
        stats.totalWordsTranscribed = 184230;
        stats.totalAppsUsed = 23;
        stats.recordingCount = 2210;
        // Comes to 68400, against 45 for the week, so the two ranges show the time saved at very
        // different sizes.
        stats.timeSaved = 19 * 3600;
        stats.mostUsedMode = QStringLiteral("Meeting follow-up notes");
        return stats;
    }
};

// Stands in for a real timer: it keeps the callback, and time passes only when the gallery calls
// tick. Until start has run, tick is empty and calling it would throw.
class StillTicker final : public SecondTicker {
public:
    std::function<void()> tick;
    bool active = false;
    void start(std::function<void()> onTick) override
    {
        tick = std::move(onTick);
        active = true;
    }
    // Only the flag is cleared. The callback stays, so a tick after stop still reaches the
    // session.
    void stop() override { active = false; }
    bool isActive() const override { return active; }
};

/// The card keeps its black look in both appearances: it is shown here on the
/// window's background, as it is seen over the settings window.
class OnWindow final : public QWidget {
public:
    // Takes ownership of the content through Qt's parent link, so it must be created with new and
    // is deleted with this window.
    explicit OnWindow(QWidget* content)
    {
        setAutoFillBackground(true);
        auto* frame = new QVBoxLayout(this);
        frame->setContentsMargins(24, 24, 24, 24);
        content->setParent(this);
        frame->addWidget(content);
        // Sized to the sheet, not Qt's default 640x480 that cut its foot off.
        resize(sizeHint());
    }
};

} // namespace

void shootUsageStatistics(const StatsShootFunction& shoot, ColorScheme)
{
    GalleryQueries queries;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    NotificationCenter bus;
    StatsShareState share;
    TypingSpeedTestState typing;
    {
        // The model is declared before the page, so the view built on it is destroyed first. The
        // stores it refers to live in the outer scope and outlast both.
        WeeklyStatsModel model({queries, defaults, bus, share, typing});
        QWidget page;
        page.resize(640, 130);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        auto* panel = new WeeklyStatsView(model, &page);
        column->addWidget(panel);
        column->addStretch(1);
        // Shot before load is called, while the model has no figures to show.
        shoot("stats-panel", "placeholder", page);
        QSignalSpy loaded(&model, &WeeklyStatsModel::loadFinished);
        model.load();
        // Runs the event loop until loadFinished arrives, for at most 5 seconds; the shot follows
        // either way.
        loaded.wait(5000);
        shoot("stats-panel", "alltime", page);
        panel->rangePicker()->setSelection(false);
        shoot("stats-panel", "week", page);
    }
    {
        auto* sheet = new StatsShareSheet(GalleryQueries::allTime(), true, {});
        // The size is fixed before wrapping, because OnWindow sizes itself from its content's hint
        // in its constructor.
        sheet->setFixedSize(StatsShareSheet::kSheetSize);
        OnWindow rest(sheet);
        shoot("stats-share-sheet", "rest", rest);
        // Captured by reference in both save actions, so it is declared before them and outlives
        // the sheets that hold them.
        QTemporaryDir folder;
        StatsShareSheet::Actions actions;
        actions.chooseSaveTarget = [&folder](QWidget*, const QString& name) { return folder.filePath(name); };
        auto* saved = new StatsShareSheet(GalleryQueries::allTime(), true, actions);
        saved->setFixedSize(StatsShareSheet::kSheetSize);
        // Saves before the sheet is wrapped and shot, so the picture shows the outcome. The action
        // returns a path at once, with no dialog to wait for.
        saved->saveImage();
        OnWindow savedOnWindow(saved);
        shoot("stats-share-sheet", "saved", savedOnWindow);
        StatsShareSheet::Actions failing;
        failing.chooseSaveTarget = [&folder](QWidget*, const QString& name) {
            // Points into a subfolder that is not created here. Opening a file for writing does
            // not create missing folders, so the save fails and the sheet shows its failure state.
            return folder.filePath(QStringLiteral("removed/") + name);
        };
        auto* refused = new StatsShareSheet(GalleryQueries::allTime(), true, failing);
        refused->setFixedSize(StatsShareSheet::kSheetSize);
        refused->saveImage();
        OnWindow refusedOnWindow(refused);
        shoot("stats-share-sheet", "savefailed", refusedOnWindow);
    }
    {
        auto* image = new QLabel;
        image->setPixmap(QPixmap::fromImage(StatsShareCardContent::renderImage(GalleryQueries::allTime())));
        OnWindow imageOnWindow(image);
        imageOnWindow.adjustSize();
        shoot("stats-card-image", "rest", imageOnWindow);
    }
    {
        // Declared before the sheet, which is given a pointer to it.
        StillTicker ticker;
        TypingSpeedSheet sheet(defaults, &ticker);
        shoot("typing-test", "ready", sheet);
        sheet.session().nextSample();
        // Two words are misspelt on purpose, "brwn" and "jumpps", so the picture includes typing
        // errors.
        sheet.input()->setText(QStringLiteral("The quick brwn fox jumpps over the"));
        for (int i = 0; i < 9; ++i)
            ticker.tick();
        shoot("typing-test", "typing", sheet);
        // With the 9 earlier ticks this makes 45 before the full text goes in, so the results rest
        // on the same count in each run.
        for (int i = 0; i < 36; ++i)
            ticker.tick();
        sheet.input()->setText(QStringLiteral(
            "The quick brown fox jumps over the lazy dog. This pangram contains every letter of the English "
            "alphabet at least once, making it perfect for typing practice."));
        shoot("typing-test", "results", sheet);
    }
}

} // namespace velm::gallery
