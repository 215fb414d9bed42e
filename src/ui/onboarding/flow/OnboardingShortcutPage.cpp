/*
 * Runs the step where the user tries or changes the push-to-talk shortcut. The shortcut manager
 * holds the state; refresh() re-reads it after the manager's signals and updates texts, buttons
 * and the drawn keyboard, then placeKeyboard() zooms to the keys. While the page shows, a timer
 * drives pollHeldKeys(), which starts a hold test when the shortcut goes down and cancels it when
 * it comes up; a test that runs out sets m_passed, and that opens Continue. Showing starts the
 * manager's rehearsal, and hiding or destroying the page ends it. Without a manager the step
 * cannot be passed.
 */
#include "ui/onboarding/flow/OnboardingShortcutPage.h"

#include "input/ShortcutManager.h"
#include "platform/KeyStateReader.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/flow/OnboardingShortcutKey.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"

#include <QEasingCurve>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velm {

namespace {

// Codes outside 16 bits are dropped rather than cast, as a cast would wrap 65537 to 1 and light a
// wrong key.
QSet<quint16> asKeyCodes(const QSet<int>& codes)
{
    QSet<quint16> keys;
    for (const int code : codes)
        if (code >= 0 && code <= 0xFFFF)
            keys.insert(quint16(code));
    return keys;
}

// Asks the view about codes 0 to 127 one by one; a key counts when it is in the base drawing or
// has a non-empty rectangle. A code from 128 up is thus never reported as drawn.
QSet<int> drawnKeysOf(const PcKeyboardView& keyboard)
{
    QSet<int> keys;
    for (int code = 0; code < 128; ++code)
        if (keyboard.isDrawnInBase(quint16(code)) || !keyboard.keyRectInWidget(quint16(code)).isEmpty())
            keys.insert(code);
    return keys;
}

} // namespace

OnboardingShortcutPage::OnboardingShortcutPage(const OnboardingServices& services, std::function<void()> onComplete,
                                               QWidget* parent)
    : WidgetBase(parent), m_services(services), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("OnboardingShortcutPage"));
    auto* layout = OnboardingPageLayout::column(this);
    layout->addStretch(1);
    m_heading = OnboardingPageLayout::heading({}, 340, this);
    m_heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    auto* card = new OnboardingMainContainer(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    // The drawn keyboard keeps its natural size; a scene scales it into the card.
    m_keyboardArea = new QGraphicsView(card);
    m_keyboardArea->setObjectName(QStringLiteral("keyboardArea"));
    m_keyboardArea->setFixedHeight(218);
    m_keyboardArea->setFrameShape(QFrame::NoFrame);
    m_keyboardArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keyboardArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keyboardArea->setStyleSheet(QStringLiteral("background: transparent"));
    m_keyboardArea->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A picture of the shortcut, which the heading and the message already
    // say in words: nothing to focus, scroll or read out.
    m_keyboardArea->setFocusPolicy(Qt::NoFocus);
    m_keyboardArea->viewport()->setFocusPolicy(Qt::NoFocus);
    KitAccessibility::setDecorative(m_keyboardArea);
    KitAccessibility::setDecorative(m_keyboardArea->viewport());
    auto* scene = new QGraphicsScene(m_keyboardArea);
    m_keyboardArea->setScene(scene);
    cardLayout->addWidget(m_keyboardArea);
    // Made without a parent because a scene embeds only top-level widgets; the proxy then owns it,
    // so it goes with the scene and the view.
    m_keyboard = new PcKeyboardView(services.knobs);
    m_keyboard->setAttribute(Qt::WA_TranslucentBackground);
    m_keyboardProxy = scene->addWidget(m_keyboard);
    layout->addWidget(card);
    layout->addSpacing(14);
    m_secondary = new OnboardingSecondaryButton(tr("Change shortcut"), this);
    m_secondary->setObjectName(QStringLiteral("changeShortcut"));
    layout->addWidget(m_secondary, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_message = OnboardingPageLayout::note({}, 12, this);
    m_message->setObjectName(QStringLiteral("message"));
    layout->addWidget(m_message);
    layout->addStretch(1);
    m_continue = new OnboardingContinueButton(services.knobs, tr("Continue"), this);
    m_continue->setBoostsAurora(true);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_continue);
    OnboardingStepEntrance::stepEntrance(m_heading, 0);
    OnboardingStepEntrance::stepEntrance(card, 1);
    OnboardingStepEntrance::stepEntrance(m_continue, 4);

    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        if (m_passed && !isCapturing() && m_onComplete)
            m_onComplete();
    });
    connect(m_secondary, &QAbstractButton::clicked, this, &OnboardingShortcutPage::changeOrCancel);
    connect(m_keyboard, &PcKeyboardView::keySelected, this, [this](quint16 code) { selectKey(code); });
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &OnboardingShortcutPage::pollHeldKeys);
    if (ShortcutManager* shortcuts = services.shortcuts) {
        connect(shortcuts, &ShortcutManager::shortcutsChanged, this, &OnboardingShortcutPage::refresh);
        connect(shortcuts, &ShortcutManager::recordingChanged, this, &OnboardingShortcutPage::refresh);
    }
    refresh();
}

OnboardingShortcutPage::~OnboardingShortcutPage()
{
    // A page may be deleted while it shows, and this class's hideEvent no longer runs from the
    // base destructor, so the rehearsal has to end here.
    endRehearsal();
}

bool OnboardingShortcutPage::isCapturing() const
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    return shortcuts && shortcuts->recordingState() == VLKeyboardShortcutName::pushToTalk;
}

void OnboardingShortcutPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (m_rehearsing || !shortcuts)
        return;
    m_rehearsing = true;
    shortcuts->beginOnboardingRehearsal();
    const VLKeyboardShortcut* current = OnboardingShortcutKey::pushToTalk(*shortcuts);
    if (!current || !current->isActive) {
        // Without an active shortcut there would be nothing to hold and the step could not be
        // passed, so Right Super (54, mask 256) is saved first.
        VLKeyboardShortcut fallback =
            VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, OnboardingShortcutKey::kDefaultCode,
                                     OnboardingShortcutKey::kDefaultModifiers);
        fallback.mouseButtonNumbers = QList<int>();
        fallback.isActive = true;
        shortcuts->saveShortcut(fallback);
    }
    m_poll.start();
    refresh();
}

void OnboardingShortcutPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    endRehearsal();
}

void OnboardingShortcutPage::endRehearsal()
{
    // Runs on hide and again on destruction: stopping the timer and the hold test twice does no
    // harm, and m_rehearsing lets the manager's rehearsal end only once.
    m_poll.stop();
    if (m_holdTest)
        m_holdTest->cancel();
    m_holdTest.reset();
    if (!m_rehearsing || !m_services.shortcuts)
        return;
    m_rehearsing = false;
    // Cancels a running capture and lets shortcuts fire again.
    m_services.shortcuts->endOnboardingRehearsal();
}

QString OnboardingShortcutPage::fingerprint() const
{
    const VLKeyboardShortcut* shortcut =
        m_services.shortcuts ? OnboardingShortcutKey::pushToTalk(*m_services.shortcuts) : nullptr;
    if (!shortcut)
        return {};
    // An absent list prints like an empty one, so the two do not count as a change. Right Super
    // without extra lists gives "54:256:[]:[]".
    auto list = [](const std::optional<QList<int>>& values) {
        QStringList parts;
        for (const int value : values.value_or(QList<int>()))
            parts << QString::number(value);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    };
    return QStringLiteral("%1:%2:%3:%4")
        .arg(shortcut->carbonKeyCode)
        .arg(shortcut->carbonModifiers)
        .arg(list(shortcut->mouseButtonNumbers), list(shortcut->modifierKeyCodes));
}

QString OnboardingShortcutPage::heading() const
{
    if (isCapturing())
        return tr("Choose your dictation shortcut.\nPress a shortcut or click a highlighted key.");
    const QString name =
        m_services.shortcuts ? OnboardingShortcutKey::pushToTalkDisplayName(*m_services.shortcuts) : QString();
    return name + tr(" is your dictation shortcut.\nPress and hold it.");
}

QString OnboardingShortcutPage::message() const
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (!shortcuts)
        return {};
    if (shortcuts->recordingRejectedFnCombo())
        return tr("Fn can't be combined with a mouse button. Try another.");
    if (shortcuts->recordingConflict())
        return tr("That shortcut is already in use. Try another.");
    return {};
}

void OnboardingShortcutPage::refresh()
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    const bool capturing = isCapturing();
    // Acts only on the start or end of a capture. With a start at generation 3, ending at 4 makes
    // 4 the lock-in value, while ending at 3 leaves it at 0.
    if (shortcuts && capturing != m_wasCapturing) {
        if (capturing) {
            m_captureStartGeneration = shortcuts->shortcutCaptureGeneration();
            m_lockInGeneration = 0;
        } else if (shortcuts->shortcutCaptureGeneration() != m_captureStartGeneration) {
            m_lockInGeneration = shortcuts->shortcutCaptureGeneration();
        }
        m_wasCapturing = capturing;
    }
    const QString print = fingerprint();
    if (print != m_fingerprint) {
        // Every new shortcut has to be held once.
        m_fingerprint = print;
        m_passed = false;
        // pollHeldKeys() acts only when the held state changes, so m_held is cleared to let keys
        // that are still down start a test for the new shortcut.
        m_held = false;
        if (m_holdTest)
            m_holdTest->cancel();
    }
    m_heading->setText(heading());
    const QString text = message();
    m_message->setText(text);
    QPalette palette = m_message->palette();
    if (shortcuts && shortcuts->recordingRejectedFnCombo())
        palette.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_message->setPalette(palette);
    m_secondary->setText(capturing ? tr("Cancel") : tr("Change shortcut"));
    const QString name = shortcuts ? OnboardingShortcutKey::pushToTalkDisplayName(*shortcuts) : QString();
    const QString waiting = tr("Waiting for ") + name + QStringLiteral("…");
    m_continue->setSizingTitle(waiting);
    m_continue->setTitle(m_passed ? tr("Continue") : waiting);
    m_continue->setEnabled(m_passed && !capturing);

    const VLKeyboardShortcut* shortcut = shortcuts ? OnboardingShortcutKey::pushToTalk(*shortcuts) : nullptr;
    const QSet<int> keys = OnboardingShortcutKey::keyboardKeyCodes(shortcut, drawnKeysOf(*m_keyboard));
    m_keyboard->setHeroKeyCodes(asKeyCodes(keys));
    m_keyboard->setHeroVisible(!capturing && !keys.isEmpty());
    m_keyboard->setHighlightSelectable(capturing);
    m_keyboard->setLockInGeneration(m_lockInGeneration);
    // Glows only from the moment the generation moves on until the capture ends.
    m_keyboard->setHoldingSelectionGlow(capturing && shortcuts &&
                                        shortcuts->shortcutCaptureGeneration() != m_captureStartGeneration);
    if (shortcuts) {
        QSet<int> held;
        for (const int key : shortcuts->keysDown())
            held.insert(key);
        for (const int key : shortcuts->modifierKeysDown())
            held.insert(key);
        m_keyboard->setPressedKeyCodes(asKeyCodes(shortcuts->leftSideNormalized(held, shortcut)));
    }
    placeKeyboard();
    emit stateChanged();
}

void OnboardingShortcutPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The identity is unchanged on a resize, so the keyboard jumps to its new place without a
    // glide.
    placeKeyboard();
}

OnboardingShortcutPage::Placement OnboardingShortcutPage::keyboardPlacement(QSizeF area, const QSet<quint16>& keys)
{
    constexpr qreal kWidth = PcKeyboardLayout::kSize.width(), kHeight = PcKeyboardLayout::kSize.height();
    const qreal w = area.width(), h = area.height();
    Placement placement;
    if (keys.isEmpty()) {
        // The floor of 0.05 keeps the scale positive when the area is smaller than the margins (a
        // height of 0 would give a negative one); applyPlacement() divides by it.
        placement.scale = std::max(0.05, std::min((h - 24) / kHeight, (w - 24) / kWidth));
        placement.offset = {(w - kWidth * placement.scale) / 2, (h - kHeight * placement.scale) / 2};
        return placement;
    }
    const QRectF r = PcKeyboardLayout::unionFrame(keys);
    // Leaves 24 points around the keys but never enlarges past natural size: a 40 by 40 key in a
    // 400 by 218 area could grow 4.25 times and stays at 1.
    const qreal s = std::max(0.05, std::min({(h - 48) / r.height(), (w - 48) / r.width(), 1.0}));
    placement.scale = s;
    // Stays centred when the keyboard fits with 12 points free at each side. Otherwise, for a
    // keyboard 600 wide in an area of 400 at scale 1, a key centred at 300 gives x = -100; one at
    // 30 would give 170 and is held at 12, one at 580 would give -380 and is held at -212.
    qreal x = (w - kWidth * s) / 2;
    // Centre the keys, never showing more than 12 points of empty space at a side.
    if (kWidth * s > w - 24)
        x = std::min(12.0, std::max(w - 12 - kWidth * s, w / 2 - r.center().x() * s));
    const qreal y = keys.size() == 1 ? (h - 12) - r.bottom() * s : h / 2 - r.center().y() * s;
    placement.offset = {x, y};
    return placement;
}

void OnboardingShortcutPage::placeKeyboard()
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    const bool capturing = isCapturing();
    const VLKeyboardShortcut* shortcut = shortcuts ? OnboardingShortcutKey::pushToTalk(*shortcuts) : nullptr;
    QSet<quint16> keys;
    if (!capturing)
        for (const int code : OnboardingShortcutKey::keyboardKeyCodes(shortcut, drawnKeysOf(*m_keyboard)))
            keys.insert(quint16(code));
    const Placement target = keyboardPlacement(QSizeF(m_keyboardArea->width(), m_keyboardArea->height()), keys);
    // Capture flag plus fingerprint, such as "false:54:256:[]:[]"; it is never empty, so an empty
    // stored identity means the first placement, which does not glide.
    const QString identity =
        (capturing ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(':') + fingerprint();
    const bool animate = isVisible() && !m_placementIdentity.isEmpty() && identity != m_placementIdentity &&
                         !ReducedMotion::shared().isOn();
    m_placementIdentity = identity;
    // A finished animation is kept as well, so the pointer stays valid until it is replaced here.
    // One stopped midway does not emit finished, so the old target is not applied over the new.
    if (m_placementAnimation) {
        m_placementAnimation->stop();
        m_placementAnimation->deleteLater();
        m_placementAnimation = nullptr;
    }
    if (!animate) {
        applyPlacement(target);
        return;
    }
    // Scale and offset glide together to the new placement.
    const Placement from = m_placement;
    // The start is what is shown now, even in the middle of an earlier glide, so the keyboard does
    // not jump.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(450);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.215, 0.61}, {0.355, 1.0}, {1, 1});
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& value) {
        const qreal t = value.toReal();
        applyPlacement({from.scale + (target.scale - from.scale) * t, from.offset + (target.offset - from.offset) * t});
    });
    connect(animation, &QAbstractAnimation::finished, this, [this, target] { applyPlacement(target); });
    m_placementAnimation = animation;
    animation->start();
}

void OnboardingShortcutPage::applyPlacement(const Placement& placement)
{
    m_placement = placement;
    const qreal s = placement.scale;
    m_keyboard->setDisplayScale(s);
    // The view shows exactly the scene rectangle that puts the keyboard's
    // corner (inside the widget's margin) at the offset.
    const qreal margin = PcKeyboardView::kMargin;
    // Example with scale 0.5, offset (10, 20) and a 400 wide area: the rectangle starts 20 left of
    // and 40 above the keyboard's corner and is 800 wide, which scaled by 0.5 puts the corner at
    // (10, 20).
    const QRectF shown(margin - placement.offset.x() / s, margin - placement.offset.y() / s,
                       m_keyboardArea->width() / s, m_keyboardArea->height() / s);
    // scale() multiplies into the current transform, so without the reset two calls at 0.5 would
    // leave 0.25.
    m_keyboardArea->resetTransform();
    m_keyboardArea->scale(s, s);
    m_keyboardArea->scene()->setSceneRect(shown);
    m_keyboardArea->setSceneRect(shown);
    m_keyboardArea->centerOn(shown.center());
}

void OnboardingShortcutPage::pollHeldKeys()
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (!shortcuts || !m_services.keyState || isCapturing())
        return;
    const VLKeyboardShortcut* shortcut = OnboardingShortcutKey::pushToTalk(*shortcuts);
    QSet<int> codes = OnboardingShortcutKey::keyboardKeyCodes(shortcut, drawnKeysOf(*m_keyboard));
    // Kept apart from the wider query set below, because the match is against the shortcut's own
    // keys.
    const QSet<int> shortcutKeys = codes;
    codes = shortcuts->addingRightSideModifiers(codes, shortcut);
    // Keys the manager believes to be down are asked about too, so that a release it missed shows
    // in the answer.
    for (const int key : shortcuts->keysDown())
        codes.insert(key);
    for (const int key : shortcuts->modifierKeysDown())
        codes.insert(key);
    const QSet<int> down = m_services.keyState->keysDown(codes);
    shortcuts->refreshRehearsalKeys(down, [&down](int key) { return down.contains(key); });

    const bool held = shortcut && !shortcutKeys.isEmpty() && shortcuts->rehearsalMatches(*shortcut, shortcutKeys);
    // Only the change between up and down matters: on a steady hold, each poll would otherwise
    // cancel and restart the test and it could not run out.
    if (held == m_held)
        return;
    m_held = held;
    if (m_holdTest)
        m_holdTest->cancel();
    m_holdTest.reset();
    if (!held || m_passed)
        return;
    // The delay may end after the page is gone, hence the weak pointer. The state is checked
    // again, as a capture may have begun meanwhile.
    QPointer<OnboardingShortcutPage> self(this);
    m_holdTest = m_services.delayScheduler().schedule(kHoldSeconds, [self] {
        if (!self || !self->m_held || self->isCapturing())
            return;
        self->m_passed = true;
        self->refresh();
    });
}

void OnboardingShortcutPage::selectKey(int keyCode)
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (!shortcuts)
        return;
    for (const OnboardingShortcutKey& key : OnboardingShortcutKey::candidates()) {
        if (key.code != keyCode)
            continue;
        // The capture is cancelled from the callback, after the choice has been handed over; the
        // weak pointer covers a manager destroyed before it runs.
        QPointer<ShortcutManager> manager(shortcuts);
        shortcuts->setPushToTalkShortcut(key.code, key.modifiers, [manager] {
            if (manager)
                manager->cancelShortcutCapture();
        });
        return;
    }
}

void OnboardingShortcutPage::changeOrCancel()
{
    ShortcutManager* shortcuts = m_services.shortcuts;
    if (!shortcuts)
        return;
    if (isCapturing()) {
        shortcuts->cancelShortcutCapture();
        return;
    }
    // Not left to refresh(), since picking the same shortcut again leaves the fingerprint
    // unchanged. A cancelled change therefore needs a new hold too.
    m_passed = false;
    shortcuts->beginShortcutCapture(VLKeyboardShortcutName::pushToTalk);
    refresh();
}

} // namespace velm
