// The share sheet's first frame after Share, one frame of the link reveal,
// and one keystroke of the application search over 500 applications, timed.
// Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_share_sheet_bench
#include "support/BenchFigure.h"

#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareLinkController.h"
#include "platform/ApplicationLauncher.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/linux/DesktopFileApplications.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/share/MeetingShareCardFactory.h"
#include "ui/meeting/share/MeetingShareSheet.h"
#include "ui/meeting/share/ShareAppSearch.h"
#include "ui/meeting/share/ShareLinkSection.h"
#include "ui/meeting/share/ShareLinkSegment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <vector>

using namespace velm;

namespace {

class BenchShareClient final : public MeetingShareClient {
public:
    QCoro::Task<bool> accountStored() override { co_return true; }
    QCoro::Task<MeetingShareLink> createShare(MeetingShareContent, std::optional<MeetingShareAccess>) override
    {
        co_return MeetingShareLink{QUuid::createUuid(), QStringLiteral("https://app.velmorandine.example/share/a"),
                                   QStringLiteral("2099-01-01T00:00:00.000Z"), std::nullopt};
    }
    QCoro::Task<std::optional<MeetingShareAccess>> updateShare(MeetingShareLink, MeetingShareContent,
                                                               std::optional<MeetingShareAccess> access) override
    {
        co_return access;
    }
    QCoro::Task<MeetingSharePolicy> fetchPolicy() override
    {
        co_return MeetingSharePolicy{MeetingSharePolicy::Policy::publicAccess,
                                     MeetingSharePolicy::Organization{QStringLiteral("o"), QStringLiteral("Acme"), {}}};
    }
};

class BenchStore final : public MeetingShareLinkStore {
public:
    QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink) override { co_return; }
};

class BenchLauncher final : public ApplicationLauncher {
public:
    bool launch(const QString&, QString*) override { return true; }
    QString defaultHandler(const QString&) override { return {}; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchShareClient client;
    BenchStore store;
    InMemoryPasteboard pasteboard;
    ShareLinkControllerFactory controllers(client, store, pasteboard);
    DesktopFileApplications installed{QStringList{}};
    BenchLauncher launcher;
    MeetingNoteApps apps(installed, {}, launcher);
    ActivationAppSource source{ActivationAppSource::Readers{}};
    QList<ActivationApp> list;
    for (int i = 0; i < 500; ++i) {
        ActivationApp entry;
        entry.id = QUuid::createUuid();
        entry.name = QStringLiteral("Application %1 %2").arg(i).arg(QChar(u'a' + i % 26));
        entry.displayName = entry.name;
        entry.desktopFilePath = QStringLiteral("/usr/share/applications/app%1.desktop").arg(i);
        list.append(entry);
    }
    source.publish(list, {}, {});

    MeetingShareCardFactory::Services services{controllers};
    services.panel.pasteboard = &pasteboard;
    services.destinations = &apps;
    services.installedApps = &source;
    services.topApplications = [](int) { return QStringList(); };
    services.reduceMotion = [] { return false; };
    services.warmPaper = [] {};
    MeetingShareCardFactory factory(std::move(services));
    MeetingViewModel model(false, false, MeetingTiming{DelayScheduler::qtTimers(), [] { return 0.0; }});
    MeetingShareDraft draft;
    draft.content.meetingTitle = QStringLiteral("Weekly planning");
    draft.content.summary = QStringLiteral("## Decisions\n- Ship on Friday\n- Keep the importer\n## Tasks\n- [ ] Notes\n");
    model.setShareDraft(draft);

    // Share pressed: the sheet is made, laid out and drawn once at 2x.
    std::vector<double> firstFrames;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<MeetingShareSheet> sheet(factory.makeCard(nullptr, model, [] {}));
        sheet->resize(sheet->sizeHint());
        sheet->show();
        QImage frame(sheet->size() * 2, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        frame.fill(Qt::transparent);
        sheet->render(&frame);
        firstFrames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::benchBelow("share-sheet-first-frame", median(firstFrames), "ms", 100);

    // One frame of the reveal: the two wiped labels and the band over the link button.
    {
        std::unique_ptr<MeetingShareSheet> sheet(factory.makeCard(nullptr, model, [] {}));
        sheet->resize(sheet->sizeHint());
        sheet->show();
        ShareLinkSegment& link = sheet->linkSection().linkSegment();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        ShareSheetSnapshot state = sheet->snapshot();
        state.isCopying = true;
        link.setState(state, ShareLinkRevealTiming{start, std::nullopt}, false);
        QImage frame(link.size() * 2, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        std::vector<double> frames;
        for (int i = 0; i < 200; ++i) {
            frame.fill(Qt::transparent);
            QElapsedTimer timer;
            timer.start();
            link.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        bench::benchBelow("share-link-reveal-frame", median(frames), "ms", 2);
        link.setState(sheet->snapshot(), std::nullopt, true);
    }

    // One keystroke in the application search over 500 applications.
    {
        ShareAppSearch search(source, apps, {});
        search.show();
        const QString typed = QStringLiteral("application 4");
        std::vector<double> strokes;
        for (int round = 0; round < 5; ++round) {
            search.field().clear();
            for (qsizetype i = 1; i <= typed.size(); ++i) {
                QElapsedTimer timer;
                timer.start();
                search.field().setText(typed.left(i));
                strokes.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        bench::benchBelow("share-app-search-keystroke-500-apps", median(strokes), "ms", 5);
        bench::benchFigure("share-app-search-keystroke-500-apps-worst", *std::max_element(strokes.begin(), strokes.end()),
                           "ms");
    }
    return 0;
}
