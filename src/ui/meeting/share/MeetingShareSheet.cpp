/*
 * Presents a share-link controller as a card and turns clicks and keys into calls on it. State
 * flows one way: the controller signals a change, refresh() takes a snapshot and pushes it into
 * the access and link segments, and input goes back only through the controller. The widget is
 * larger than the card by the shadow margins, and layout and painting both start from cardRect().
 * Each refresh also queues fitToContent(), which resizes the sheet in its parent, and the resize
 * places the scroll area and close button again.
 */
#include "ui/meeting/share/MeetingShareSheet.h"

#include "meeting/share/MeetingShareService.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/meeting/share/ShareAccessSegment.h"
#include "ui/meeting/share/ShareFrameClock.h"
#include "ui/meeting/share/ShareLinkSection.h"
#include "ui/meeting/share/ShareLinkSegment.h"
#include "ui/opengl/OpenGlRenderingInterface.h"
#include "ui/opengl/OpenGlRenderingModule.h"
#include "ui/panel/PanelEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velm {

namespace {

// Repacks the controller's reveal as the timing type that the link segment and revealFrame() work
// with; no value means no reveal is running.
std::optional<ShareLinkRevealTiming> revealOf(const ShareLinkController& controller)
{
    const auto reveal = controller.linkReveal();
    if (!reveal)
        return std::nullopt;
    return ShareLinkRevealTiming{reveal->startedAt, reveal->resolvedAt};
}

// Renders the blurred shadow with 24 points of empty room on each side for the blur to spread
// into. It works in device pixels: a 400 x 300 card at scale 2 gives an 896 x 696 image, blurred
// by 24.
QImage shadowPicture(const QSizeF& card, qreal scale)
{
    const qreal pad = 24;
    const QSizeF size(card.width() + 2 * pad, card.height() + 2 * pad);
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed to the blur.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), card), MeetingShareSheet::kCornerRadius),
                         QColor(0, 0, 0, 64));
    }
    QImage blurred = gaussianBlurred(image, 12 * scale);
    // Set only on the finished picture, so that it draws at its size in points; until then the
    // painter's own scale does the conversion.
    blurred.setDevicePixelRatio(scale);
    return blurred;
}

} // namespace

// Builds from the inside out: link section, panel or plain column, content, scroll area. The
// signals are connected after that, and the closing refresh() fills the segments without waiting
// for the controller's first change.
MeetingShareSheet::MeetingShareSheet(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_controller(std::move(dependencies.controller)), m_dismiss(std::move(dependencies.dismiss)),
      m_warmPaper(std::move(dependencies.warmPaper)), m_reduceMotion(dependencies.reduceMotion),
      m_clock(new ShareFrameClock(std::move(dependencies.now), this)), m_scroll(new QScrollArea(this)),
      m_content(new QWidget)
{
    setObjectName(QStringLiteral("MeetingShareSheet"));
    setAccessibleName(tr("Share"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty(kOutsideDismissalSuspended, false);
    // Filled in here so that showEvent() can call it without a check; calling an empty
    // std::function throws.
    if (!m_warmPaper)
        m_warmPaper = [] {
            if (OpenGlRendering* rendering = OpenGlRenderingModule::rendering())
                rendering->warmUpPaper();
        };

    const QString webAddress = dependencies.webAddress.isEmpty()
                                   ? QString::fromLatin1(MeetingShareService::kDefaultWebAppURL)
                                   : dependencies.webAddress;
    PanelEnvironment& panels = dependencies.panels ? *dependencies.panels : PanelEnvironment::shared();
    m_section = new ShareLinkSection(*m_clock, shareLinkPrefix(webAddress), panels);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(24);
    // With a panel, placing the link section and the row is the panel's job, and the column
    // receives just the widget it returns.
    if (dependencies.makePanel) {
        column->addWidget(dependencies.makePanel(m_section, dependencies.destinationRow, m_content));
    } else {
        column->addWidget(m_section);
        if (dependencies.destinationRow)
            column->addWidget(dependencies.destinationRow, 0, Qt::AlignHCenter);
    }
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_content->setAutoFillBackground(false);
    m_content->installEventFilter(this);

    // A child of the content, not of the sheet, so it scrolls along with the card's content.
    m_close = new MeetingModalCloseButton(m_content);
    m_close->setAccessibleName(tr("Close share dialog"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });

    m_scroll->setFrameShape(QFrame::NoFrame);
    // Scrolled with the wheel and to the focused control; no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The card's fill is painted by the sheet, under its rounded clip: the
    // scroll area draws no background of its own. Only the window role is
    // set, so every other role still follows the sheet.
    for (QWidget* layer : {static_cast<QWidget*>(m_scroll), m_scroll->viewport()}) {
        QPalette clear;
        clear.setColor(QPalette::Window, Qt::transparent);
        layer->setPalette(clear);
        layer->setAutoFillBackground(false);
    }
    syncContentPalette();
    m_scroll->setWidget(m_content);
    // setWidget() turns the content's own fill on; the sheet paints the card.
    m_content->setAutoFillBackground(false);

    ShareLinkSegment& link = m_section->linkSegment();
    connect(&link, &QAbstractButton::clicked, this, [this] { m_controller->copyShareLink(); });
    connect(&link, &ShareLinkSegment::revealFrame, this, &MeetingShareSheet::revealFrame);
    connect(&m_section->accessSegment(), &ShareAccessSegment::accessChosen, this,
            [this](MeetingShareAccess access) { m_controller->selectAccess(access); });
    connect(m_controller.get(), &ShareLinkController::stateChanged, this, &MeetingShareSheet::refresh);
    // The timer's context is the controller, so a pending call is dropped if the sheet closes and
    // takes the controller with it.
    connect(m_controller.get(), &ShareLinkController::revealResolved, this, [this] {
        // The final run lasts 1.4 s; the frame clock normally ends it on
        // time, this ends it even when no frame is drawn.
        QTimer::singleShot(int(ShareLinkRevealTiming::kFinishSeconds * 1000), m_controller.get(),
                           [controller = m_controller.get()] { controller->finishReveal(); });
    });
    refresh();
}

MeetingShareSheet::~MeetingShareSheet() = default;

// Expiry is judged by the frame clock, so an injected clock governs both expiry and the reveal.
// The address is filled in whether or not the link is still live.
ShareSheetSnapshot MeetingShareSheet::snapshot() const
{
    const ShareLinkController& c = *m_controller;
    ShareSheetSnapshot state;
    state.policy = c.policy();
    const auto link = c.link();
    state.liveLink = link && !isShareExpired(*link, m_clock->now());
    state.linkAddress = c.linkAddress();
    state.isCopying = c.isCopying();
    state.copied = c.copied();
    state.pendingLink = c.hasPendingLink();
    state.signInRequired = c.signInRequired();
    state.revealing = c.linkReveal().has_value();
    return state;
}

QString MeetingShareSheet::cardTitle() const
{
    return ShareSheetRules::cardTitle(m_controller->draft().content);
}

std::optional<QString> MeetingShareSheet::cardSubtitle() const
{
    return ShareSheetRules::cardSubtitle(m_controller->draft().recording);
}

void MeetingShareSheet::syncContentPalette()
{
    // The content tells light from dark by the window colour: the sheet's,
    // not the see-through one of the scroll area around it.
    QPalette content;
    content.setColor(QPalette::Window, palette().color(QPalette::Window));
    m_content->setPalette(content);
}

void MeetingShareSheet::changeEvent(QEvent* event)
{
    // The content has a window colour of its own, which stops it from inheriting the sheet's; a
    // theme change has to be copied over by hand.
    if (event->type() == QEvent::PaletteChange)
        syncContentPalette();
    QWidget::changeEvent(event);
}

// Brings every control in line with the controller. It rereads the whole state each time, so it
// can run after any change and in any number.
void MeetingShareSheet::refresh()
{
    const ShareSheetSnapshot state = snapshot();
    ShareAccessSegment& access = m_section->accessSegment();
    const bool showsAccess = ShareSheetRules::showsAccessPill(state);
    // The two dereferences below rest on showsAccessPill() answering yes only for a policy that
    // has an organization.
    if (showsAccess) {
        const MeetingSharePolicy& policy = *state.policy;
        access.setChoices(ShareSheetRules::accessOptions(policy), policy.organization->name);
        access.showAccess(m_controller->access());
    } else if (access.isOpen()) {
        // Closed before the segment is hidden, so its open panel is not left behind without it.
        access.closePanel();
    }
    access.setVisible(showsAccess);
    access.setEnabled(ShareSheetRules::accessEnabled(state));
    ShareLinkSegment& link = m_section->linkSegment();
    // Beside the access segment the link's minimum width drops from 288 to 238, which leaves 50
    // points for the segment.
    link.setMinimumWidth(showsAccess ? 288 - 50 : 288);
    link.setState(state, revealOf(*m_controller), m_reduceMotion);
    m_section->setError(m_controller->errorText());
    // Also blocks Escape while a copy runs, because keyPressEvent() checks this same flag.
    m_close->setEnabled(!state.isCopying);
    updateGeometry();
    // Deferred to the event loop so that the layouts have taken in the new texts and visibility
    // before the size hint is read.
    QTimer::singleShot(0, this, &MeetingShareSheet::fitToContent);
}

void MeetingShareSheet::fitToContent()
{
    // Laid out by hand over the meeting window: keep to the content's
    // height (an error line comes and goes) within 40 points of the window.
    QWidget* host = parentWidget();
    // A host with a layout places the sheet itself, and a hidden sheet has no size to correct yet.
    if (!host || host->layout() || !isVisible())
        return;
    const QSize hint = sizeHint();
    // In a 900 x 600 window the room is 860 x 560. A hint of 500 x 700 becomes 500 x 560, placed
    // at (200, 20), and the scroll area takes up the missing height.
    const QSize room(std::max(0, host->width() - 40), std::max(0, host->height() - 40));
    const QSize fitted(std::min(hint.width(), room.width()), std::min(hint.height(), room.height()));
    if (fitted == size())
        return;
    setGeometry(QRect(QPoint((host->width() - fitted.width()) / 2, (host->height() - fitted.height()) / 2), fitted));
}

// Ends the reveal from the drawing side, judged by the time of the frame just drawn and not by a
// new reading of the clock.
void MeetingShareSheet::revealFrame(const QDateTime& at)
{
    const auto reveal = revealOf(*m_controller);
    if (reveal && reveal->isFinished(at))
        m_controller->finishReveal();
}

// Inverse of sizeHint(): content of 500 x 600 asks for a widget of 540 x 644, and in that widget
// the card lies at (20, 10) with 500 x 600 again. Both must use the same margins.
QRectF MeetingShareSheet::cardRect() const
{
    return QRectF(rect()).adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom);
}

QSize MeetingShareSheet::sizeHint() const
{
    const QSize content = m_content->sizeHint();
    return {content.width() + 2 * kShadowSide, content.height() + kShadowTop + kShadowBottom};
}

void MeetingShareSheet::placeChildren()
{
    // This can resize the content and re-enter through eventFilter(), so the content's width is
    // read only afterwards.
    m_scroll->setGeometry(cardRect().toRect());
    const QSize button = m_close->sizeHint();
    // In the content's coordinates, 16 points from its top and right: content 500 wide and a
    // button 28 wide give x = 456.
    m_close->setGeometry(m_content->width() - 16 - button.width(), 16, button.width(), button.height());
    // The column's widgets are siblings that cover the same area; raising keeps the button visible
    // and clickable above them.
    m_close->raise();
}

void MeetingShareSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

bool MeetingShareSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The content's width can change while the sheet's does not, for instance when the vertical
    // scroll bar appears, and the close button hangs on its right edge.
    if (watched == m_content && event->type() == QEvent::Resize)
        placeChildren();
    return QWidget::eventFilter(watched, event);
}

void MeetingShareSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once per showing: newer Qt sends a second show event when a sheet its
    // parent has just shown is shown itself.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    // Never cleared again, so the policy is requested on the first showing only. The returned
    // object is not used; refresh() reads the policy from the controller.
    if (!m_policyLoading) {
        m_policyLoading = true;
        auto loading = m_controller->loadPolicy();
        Q_UNUSED(loading);
    }
    // Return reaches the link button, the sheet's default action.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Counts showings, not finished warm-ups: the call itself is still queued and is dropped if
    // the sheet is destroyed first.
    ++m_warmUps;
    // After the first frame, so the sheet shows before the compiler runs.
    QTimer::singleShot(0, this, [this] { m_warmPaper(); });
}

void MeetingShareSheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide that comes from the window system, such as minimizing, is not the end of a showing,
    // so restoring the window does not repeat the work in showEvent().
    if (!event->spontaneous())
        m_shown = false;
}

// Receives keys while the sheet itself has focus, and those a focused child leaves unhandled.
void MeetingShareSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The link button is the default action; busy or disabled, nothing happens.
        if (m_section->linkSegment().isEnabled())
            m_controller->copyShareLink();
        // Consumed even when the link button is disabled, so Return does not travel on to the
        // meeting window.
        return;
    }
    // While a copy runs the close button is disabled, so Escape falls through to the base class,
    // which passes it on to the parent.
    if (event->key() == Qt::Key_Escape && m_dismiss && m_close->isEnabled()) {
        m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingShareSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The widget is no larger than its shadow margins, so there is nothing to draw and no shadow
    // to render.
    if (card.isEmpty())
        return;
    const qreal scale = devicePixelRatioF();
    // The shadow is cached by the card's size in device pixels, so a new size or screen scale
    // renders it again while other repaints, such as a theme change, reuse it.
    const QSize key(int(std::lround(card.width() * scale)), int(std::lround(card.height() * scale)));
    if (m_shadow.isNull() || key != m_shadowFor) {
        m_shadow = shadowPicture(card.size(), scale);
        m_shadowFor = key;
    }
    // Minus 24 cancels the picture's own padding and plus 12 drops the shadow below the card.
    painter.drawImage(card.topLeft() + QPointF(-24, -24 + 12), m_shadow);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QPainterPath outline = continuousRoundedRect(card, kCornerRadius);
    painter.fillPath(outline, dark ? QColor(0x29, 0x2A, 0x2B) : QColor(0xF5, 0xF5, 0xF5));
    QColor hairline = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    hairline.setAlphaF(dark ? 0.12f : 0.10f);
    painter.setPen(QPen(hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // Moving the line in by half its width keeps the 1-point stroke inside the card's edge, and
    // the radius shrinks by the same half so the curves stay parallel.
    painter.drawPath(continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
}

} // namespace velm
