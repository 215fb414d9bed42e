/*
 * Turns the model's state into a card with an icon, two lines of text and a split button, and
 * turns clicks and menu choices into the model's actions. A change of state or of joining runs
 * rebuild(), which sets the button's title and menu and then calls refreshTexts(); a repeating
 * timer calls refreshTexts() alone. Each refresh stores the texts, lays out the button and
 * announces a possibly new size hint. Painting reads only the stored texts, so it needs no clock.
 */
#include "ui/meetingtoasts/MeetingToastView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"
#include "ui/meetingtoasts/MeetingToastTexts.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>

#include <algorithm>

namespace velm {

namespace {

using Kind = MeetingToastState::Kind;

QColor toastInk(ColorScheme scheme, qreal opacity)
{
    return scheme == ColorScheme::dark ? whiteAt(opacity) : blackAt(opacity);
}

// The gaps on either side of the text column: the first lies after the icon, the second before the
// button. Either can shrink to the minimum in paintEvent() when the card is too narrow.
constexpr int kTextGapBefore = 12;
constexpr int kTextGapAfter = 24;
constexpr int kTextGapMin = 8;
constexpr int kLineGap = 2;

} // namespace

// An environment without a scheduler falls back to the shared Qt timers, so a caller can supply
// its own source of time.
DelayScheduler& MeetingToastEnvironment::delays() const
{
    return scheduler ? *scheduler : DelayScheduler::qtTimers();
}

MeetingToastView::MeetingToastView(MeetingToastModel& model, MeetingToastEnvironment environment, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_environment(std::move(environment)),
      m_button(new MeetingToastSplitButton(this))
{
    connect(m_button, &MeetingToastSplitButton::triggered, this, &MeetingToastView::primaryClick);
    connect(m_button, &MeetingToastSplitButton::menuTrackingChanged, this, [this](bool open) {
        // Only menus that feed a choice back hold the toast open.
        if (m_button->menu())
            m_model.setMenuOpen(open);
    });
    connect(m_button, &MeetingToastSplitButton::menuSelected, this, &MeetingToastView::choose);
    // The card's size hint includes the button's width, so each step of a width change has to move
    // the button, repaint the text column and tell the owner that the card wants another size.
    connect(m_button, &MeetingToastSplitButton::widthChanging, this, [this] {
        updateGeometry();
        layoutButton();
        emit sizeHintChanged();
        update();
    });
    connect(&m_model, &MeetingToastModel::stateChanged, this, &MeetingToastView::rebuild);
    connect(&m_model, &MeetingToastModel::joinedChanged, this, &MeetingToastView::rebuild);
    // Fills the button and the texts once by hand, since the signals connected above report only
    // later changes.
    rebuild();
    scheduleTick();
}

// Stops the pending tick; the callback's own guard covers one that still arrives.
MeetingToastView::~MeetingToastView()
{
    if (m_tick)
        m_tick->cancel();
}

QFont MeetingToastView::headingFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QFont MeetingToastView::subtitleFont() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// Affects only the fill, so a repaint is enough and the layout stays as it is.
void MeetingToastView::setOpaqueSurface(bool opaque)
{
    m_opaque = opaque;
    update();
}

void MeetingToastView::rebuild()
{
    const MeetingToastState& state = m_model.state();
    // Joining is offered only while the model has a join action and the user has not joined.
    // joinedChanged leads back here, so the title and menu change as soon as that happens.
    const bool offersJoin = bool(m_model.onJoinAndRecord()) && !m_model.isJoined();
    // Without a template provider the record menu is built from an empty list.
    const QList<MeetingTemplateInfo> templates =
        m_environment.templates ? m_environment.templates->customTemplates() : QList<MeetingTemplateInfo>();
    MeetingToastSplitButton::Menu recordMenu{
        {}, true, QCoreApplication::translate("MeetingToast", "Choose summary template")};
    switch (state.kind) {
    case Kind::detected:
        m_button->setTitle(QCoreApplication::translate("MeetingToast", "Record"));
        recordMenu.options = MeetingToastMenu::recordOptions(false, false, templates);
        m_button->setMenu(recordMenu);
        break;
    case Kind::scheduled:
        // The title follows the same condition that primaryClick() tests, so the button names the
        // action it will run.
        m_button->setTitle(offersJoin ? QCoreApplication::translate("MeetingToast", "Join & Record")
                                      : QCoreApplication::translate("MeetingToast", "Record"));
        recordMenu.options = MeetingToastMenu::recordOptions(offersJoin, offersJoin, templates);
        m_button->setMenu(recordMenu);
        break;
    case Kind::ended:
        m_button->setTitle(QCoreApplication::translate("MeetingToast", "End meeting"));
        m_button->setMenu(MeetingToastSplitButton::Menu{MeetingToastMenu::endedOptions(), true,
                                                        QCoreApplication::translate("MeetingToast", "More options")});
        break;
    case Kind::started:
        m_button->setTitle(QCoreApplication::translate("MeetingToast", "View"));
        // No menu means no chevron: the button is left with its main segment only.
        m_button->setMenu(std::nullopt);
        break;
    case Kind::startFailed:
        m_button->setTitle(QCoreApplication::translate("MeetingToast", "Open"));
        m_button->setMenu(std::nullopt);
        break;
    }
    m_button->setMainDisabled(false);
    // Comes last because the texts' layout uses the button's size hint, which depends on the title
    // and menu just set.
    refreshTexts();
}

void MeetingToastView::refreshTexts()
{
    const MeetingToastState& state = m_model.state();
    // One reading of the clock serves the whole refresh.
    const QDateTime now = m_environment.now();
    switch (state.kind) {
    case Kind::detected:
        m_heading = QCoreApplication::translate("MeetingToast", "Meeting detected");
        m_subtitle = MeetingToastTexts::oneLine(state.source);
        break;
    case Kind::scheduled:
        m_heading = MeetingToastTexts::oneLine(state.title);
        m_subtitle = MeetingToastTexts::startText(state.startsAt, state.platform, now);
        break;
    case Kind::ended: {
        const MeetingToastTexts::Countdown countdown = MeetingToastTexts::countdown(state.deadline, now);
        m_heading = countdown.text;
        // Only the countdown has a spoken form of its own, with "seconds" written out instead of
        // "s". For the other kinds the drawn heading is copied below.
        m_accessibleHeading = countdown.accessible;
        m_subtitle = MeetingToastTexts::oneLine(state.title);
        break;
    }
    case Kind::started:
        m_heading = QCoreApplication::translate("MeetingToast", "Recording meeting");
        m_subtitle = MeetingToastTexts::oneLine(state.source);
        break;
    case Kind::startFailed:
        m_heading = QCoreApplication::translate("MeetingToast", "Couldn't record meeting");
        m_subtitle = MeetingToastTexts::oneLine(state.message);
        break;
    }
    if (state.kind != Kind::ended)
        m_accessibleHeading = m_heading;
    // The names must be set before sizeHintChanged is emitted, because the window copies its title
    // and description from the card in answer to that signal.
    setAccessibleName(m_accessibleHeading);
    setAccessibleDescription(m_subtitle);
    updateGeometry();
    layoutButton();
    emit sizeHintChanged();
    update();
}

// Schedules one tick, which schedules the next when it runs. The guarded pointer turns a tick
// arriving after the view is gone into a no-op that also ends the chain.
void MeetingToastView::scheduleTick()
{
    QPointer<MeetingToastView> self(this);
    m_tick = m_environment.delays().schedule(1.0, [self] {
        if (!self)
            return;
        // The other kinds have no text that depends on time. The chain still goes on for them,
        // since the model may later change to a kind that does.
        const Kind kind = self->m_model.state().kind;
        if (kind == Kind::scheduled || kind == Kind::ended)
            self->refreshTexts();
        self->scheduleTick();
    });
}

// For the ended kind the current heading is measured as well, because it can be wider than the
// placeholder: a count above 15 has more digits at 100, and the closing text is translated
// separately.
qreal MeetingToastView::headingWidth() const
{
    const QFont font = headingFont();
    if (m_model.state().kind == Kind::ended) {
        // The widest the countdown gets, so that it does not move while it counts.
        return std::max(MeetingToastTexts::tabularWidth(font, MeetingToastTexts::countdownPlaceholder()),
                        MeetingToastTexts::tabularWidth(font, m_heading));
    }
    return MeetingToastTexts::tabularWidth(font, m_heading);
}

qreal MeetingToastView::textColumnWidth() const
{
    const qreal subtitle = MeetingToastTexts::tabularWidth(subtitleFont(), m_subtitle);
    // Rounded up so that the conversion to int in sizeHint() cannot cut off a fraction and cause
    // eliding: 131.2 becomes 132. Texts wider than the maximum are elided when drawn.
    return std::min<qreal>(std::ceil(std::max(headingWidth(), subtitle)), kTextMaxWidth);
}

QSize MeetingToastView::sizeHint() const
{
    const QSize button = m_button->sizeHint();
    // With a text column of 132 and a button of 90 this is 12 + 40 + 12 + 132 + 24 + 90 + 12 =
    // 322.
    const int width =
        kPadding + kIconBox + kTextGapBefore + int(textColumnWidth()) + kTextGapAfter + button.width() + kPadding;
    const qreal lines = QFontMetricsF(headingFont()).height() + kLineGap + QFontMetricsF(subtitleFont()).height();
    // The tallest of the three decides. The icon box alone gives 40, so the card is at least 64
    // high with its padding.
    const int content = std::max({kIconBox, button.height(), int(std::ceil(lines))});
    return {width, content + 2 * kPadding};
}

void MeetingToastView::layoutButton()
{
    // The button keeps its full size hint against the right padding even on a narrow card;
    // paintEvent() takes the missing room from the gaps and the text.
    const QSize button = m_button->sizeHint();
    m_button->setGeometry(width() - kPadding - button.width(), (height() - button.height()) / 2, button.width(),
                          button.height());
}

void MeetingToastView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButton();
}

void MeetingToastView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colour scheme is read from the palette at paint time, so switching between light and
    // dark needs only a repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void MeetingToastView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = rect();
    MeetingToastSurface::paintBackground(painter, card, scheme, m_opaque);

    const QIcon icon = QGuiApplication::windowIcon();
    const QRectF iconBox(kPadding, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
    if (!icon.isNull()) {
        // Laid out in 40 points, drawn across 50: five points beyond on every side.
        const QRectF drawn = iconBox.adjusted(-5, -5, 5, 5);
        // Asking for the pixmap at the screen's device pixel ratio keeps the icon sharp on
        // high-density screens.
        const QPixmap pixmap = icon.pixmap(QSize(kIconDrawn, kIconDrawn), devicePixelRatioF());
        painter.drawPixmap(drawn, pixmap, QRectF(pixmap.rect()));
    }

    // A card narrower than it asks for takes the room from the gaps around
    // the text first (the one before the button, then the one after the
    // icon), and only then from the text.
    const int deficit = std::max(0, sizeHint().width() - width());
    // A deficit of 10 leaves gaps of 14 and 12. At 20 both are down to 8, having given 16 and 4.
    // At 30 they stay at 8 and the text column loses the other 10.
    const int gapAfter = std::max(kTextGapMin, kTextGapAfter - deficit);
    const int gapBefore = std::max(kTextGapMin, kTextGapBefore - (deficit - (kTextGapAfter - gapAfter)));
    const qreal columnLeft = iconBox.right() + gapBefore;
    // Runs up to the button's actual position, and is held at 0 when the card is too narrow for
    // any text.
    const qreal columnWidth = std::max<qreal>(0, m_button->geometry().left() - gapAfter - columnLeft);
    const QFontMetricsF headingMetrics(headingFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const qreal linesHeight = headingMetrics.height() + kLineGap + subtitleMetrics.height();
    const qreal top = (height() - linesHeight) / 2;
    // The font must be set on the painter first, because drawTabular() takes its metrics from
    // there.
    painter.setFont(headingFont());
    painter.setPen(toastInk(scheme, 0.85));
    MeetingToastTexts::drawTabular(painter, QRectF(columnLeft, top, columnWidth, headingMetrics.height()), m_heading);
    painter.setFont(subtitleFont());
    painter.setPen(toastInk(scheme, kReadableTextOpacity));
    MeetingToastTexts::drawTabular(
        painter, QRectF(columnLeft, top + headingMetrics.height() + kLineGap, columnWidth, subtitleMetrics.height()),
        m_subtitle);

    // Painted last so that the border lines lie on top of the fill, the icon and the text.
    MeetingToastSurface::paintBorders(painter, card, scheme);
}

void MeetingToastView::primaryClick()
{
    logPublicMessage(QStringLiteral("[MeetingPrompt] primary action clicked: ") + primaryActionTitle(m_model.state()));
    // Copies: the action may close the toast and destroy this view and its model.
    const bool join = m_model.onJoinAndRecord() && !m_model.isJoined();
    // With no action set, a click does nothing beyond the log line.
    const MeetingToastModel::Action action = join ? m_model.onJoinAndRecord() : m_model.onPrimary();
    if (action)
        action();
}

// Handles choices from both the record menu and the ended menu. As in primaryClick(), actions are
// copied before they run, because running one may destroy this view.
void MeetingToastView::choose(const MeetingToastMenuKind& kind)
{
    using Type = MeetingToastMenuKind::Type;
    switch (kind.type) {
    case Type::recordWithoutJoining:
        // Runs the primary action directly, where primaryClick() would pick the join action. The
        // condition is tested again because the user may have joined since the menu was built.
        if (m_model.onJoinAndRecord() && !m_model.isJoined()) {
            const MeetingToastModel::Action action = m_model.onPrimary();
            if (action)
                action();
        }
        return;
    case Type::keepRecording: {
        const MeetingToastModel::Action action = m_model.onKeepRecording();
        // The toast may have moved on to another kind while the menu was open, and the choice is
        // then dropped.
        if (m_model.state().kind == Kind::ended && action)
            action();
        return;
    }
    case Type::separator: return;
    case Type::summaryTemplate:
        // A template handler on the model takes over the whole choice: nothing is stored here and
        // no primary action follows.
        if (const MeetingToastModel::TemplateAction select = m_model.onSelectTemplate()) {
            select(kind.templateKey);
            return;
        }
        // The key is stored before the click, so the action that follows already finds the new
        // selection. On a scheduled toast not yet joined, that action is the join one.
        if (m_environment.templateSelection)
            m_environment.templateSelection->setSelectedTemplateKey(kind.templateKey);
        primaryClick();
        return;
    }
}

} // namespace velm
