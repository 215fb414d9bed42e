#include "MeetingToastsGallery.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/kit/NativeWindowButtons.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace velm::gallery {

namespace {

const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);

/// Time stands still in the pictures.
class StillScheduler final : public DelayScheduler {
    struct Never : Handle {
        void cancel() override {}
    };

public:
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Never>(); }
};

class Templates final : public MeetingTemplateSource {
public:
    QList<MeetingTemplateInfo> customTemplates() const override
    {
        return {{QStringLiteral("starter.action-items"), QStringLiteral("Action items"), QStringLiteral("checkmark"),
                 QStringLiteral("List the action items")}};
    }
};

/// A stand-in application icon when the gallery has none.
QIcon sampleIcon()
{
    QPixmap pixmap(100, 100);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x5b, 0x5f, 0xe8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(10, 10, 80, 80), 20, 20);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(38, 28, 24, 36));
    return QIcon(pixmap);
}

void shootToast(const ShootFunction& shoot, const QString& state, MeetingToastModel& model,
                const MeetingToastEnvironment& environment, qreal entrance = 1)
{
    MeetingToastPresenterView presenter(model, true, environment);
    presenter.resize(presenter.sizeHint());
    presenter.setEntranceProgress(entrance);
    shoot(QStringLiteral("meeting-toast"), state, presenter);
}

} // namespace

void shootMeetingToasts(const ShootFunction& shoot, ColorScheme)
{
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(sampleIcon());
    StillScheduler still;
    Templates templates;
    MeetingToastEnvironment environment;
    environment.scheduler = &still;
    environment.now = [] { return kNow; };
    environment.templates = &templates;

    MeetingToastState detected;
    detected.source = QStringLiteral("Zoom");
    MeetingToastModel detectedModel(detected, [] {});
    shootToast(shoot, QStringLiteral("detected"), detectedModel, environment);
    {
        // The record menu, open under its chevron.
        MeetingToastView card(detectedModel, environment);
        card.resize(card.sizeHint());
        card.show();
        card.actionButton().openMenu();
        if (QMenu* menu = card.actionButton().openMenuWidget()) {
            menu->resize(menu->sizeHint());
            shoot(QStringLiteral("meeting-toast-menu"), QStringLiteral("templates"), *menu);
            menu->close();
        }
    }

    MeetingToastState scheduled;
    scheduled.kind = MeetingToastState::Kind::scheduled;
    scheduled.title = QStringLiteral("Design review");
    scheduled.startsAt = kNow.addSecs(4 * 60 + 10);
    scheduled.platform = QStringLiteral("Zoom");
    MeetingToastModel scheduledModel(
        scheduled, [] {}, [] {});
    shootToast(shoot, QStringLiteral("scheduled-join"), scheduledModel, environment);
    scheduledModel.setJoined(true);
    shootToast(shoot, QStringLiteral("scheduled-joined"), scheduledModel, environment);

    MeetingToastState started;
    started.kind = MeetingToastState::Kind::started;
    started.source = QStringLiteral("Weekly sync");
    MeetingToastModel startedModel(started, [] {});
    shootToast(shoot, QStringLiteral("started"), startedModel, environment);

    MeetingToastState failed;
    failed.kind = MeetingToastState::Kind::startFailed;
    failed.message = QStringLiteral("No microphone is available");
    MeetingToastModel failedModel(failed, [] {});
    shootToast(shoot, QStringLiteral("start-failed"), failedModel, environment);

    MeetingToastState ended;
    ended.kind = MeetingToastState::Kind::ended;
    ended.title = QStringLiteral("Design review");
    ended.deadline = kNow.addSecs(15);
    MeetingToastModel endedModel(ended, [] {});
    shootToast(shoot, QStringLiteral("ended-15s"), endedModel, environment);
    ended.deadline = kNow;
    MeetingToastModel endingModel(ended, [] {});
    shootToast(shoot, QStringLiteral("ended-ending"), endingModel, environment);

    // Hovered: the close button shows.
    MeetingToastModel hoveredModel(detected, [] {});
    hoveredModel.hoverChanged(true);
    {
        MeetingToastPresenterView presenter(hoveredModel, true, environment);
        presenter.resize(presenter.sizeHint());
        presenter.setEntranceProgress(1);
        presenter.closeButton().setReveal(1);
        shoot(QStringLiteral("meeting-toast"), QStringLiteral("hovered"), presenter);
    }
    shootToast(shoot, QStringLiteral("entrance-midway"), detectedModel, environment, 0.5);

    // The split button's states.
    auto splitButton = [](bool mainDisabled, bool menuEnabled) {
        auto button = std::make_unique<MeetingToastSplitButton>();
        button->setTitle(QStringLiteral("Record"));
        button->setMainDisabled(mainDisabled);
        button->setMenu(MeetingToastSplitButton::Menu{{}, menuEnabled, QString()});
        button->resize(button->sizeHint());
        button->show();
        return button;
    };
    {
        auto button = splitButton(false, true);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("rest"), *button);
        QTest::mouseMove(button.get(), button->mainSegmentRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("hover-main"), *button);
        QTest::mousePress(button.get(), Qt::LeftButton, {}, button->mainSegmentRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("pressed"), *button);
        QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(-5, -5));
        QTest::mouseMove(button.get(), button->chevronRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("hover-chevron"), *button);
    }
    {
        auto button = splitButton(true, true);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("main-disabled"), *button);
    }
    {
        auto button = splitButton(false, false);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("chevron-disabled"), *button);
    }
    {
        QWidget host;
        host.resize(40, 40);
        auto* close = new MeetingToastCloseButton(QString(), &host);
        close->move(0, 0);
        shoot(QStringLiteral("meeting-close-button"), QStringLiteral("rest"), host);
    }

    // Window buttons at rest, with the group hovered, in an inactive window.
    {
        using Kind = NativeWindowButtons::Kind;
        QWidget host;
        auto* group = new NativeWindowButtons({Kind::close, Kind::minimize, Kind::zoom}, &host);
        group->move(8, 8);
        group->resize(group->sizeHint());
        host.resize(group->width() + 16, group->height() + 16);
        host.show();
        host.activateWindow();
        shoot(QStringLiteral("window-buttons"), QStringLiteral("rest"), host);
        const QPointF inside(20, 5);
        QEnterEvent enter(inside, inside, group->mapToGlobal(inside));
        QCoreApplication::sendEvent(group, &enter);
        shoot(QStringLiteral("window-buttons"), QStringLiteral("hover"), host);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(group, &leave);
        QWidget other;
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        shoot(QStringLiteral("window-buttons"), QStringLiteral("inactive"), host);
    }
}

} // namespace velm::gallery
