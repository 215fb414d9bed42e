/*
 * Shows three permission cards and keeps them in step with what the system reports. A timer that
 * runs while the page is shown starts readings on a worker thread; each result comes back to the
 * page's thread, is stored as the snapshot and is turned into card rows. What the user has already
 * asked for, and which settings programs failed to open, is kept beside the snapshot, because a
 * card's text and button depend on both. The card buttons start a request or open settings, and
 * the next reading shows the outcome.
 */
#include "ui/onboarding/flow/AccessibilityPage.h"

#include "platform/DesktopSettingsLauncher.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "util/Logger.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velm {

namespace {

// The index is the card's place in m_cards and in the arrays of updateCards: 0 microphone, 1
// accessibility, and anything else system audio, the only row marked optional.
OnboardingPermissionRow permissionRowFor(int index)
{
    OnboardingPermissionRow row;
    row.index = index;
    switch (index) {
    case 0:
        row.title = AccessibilityPage::tr("Microphone");
        row.detail = AccessibilityPage::tr("Record your voice while you dictate");
        row.icon = QStringLiteral("mic.fill");
        row.color = QColor(0, 122, 255);
        break;
    case 1:
        row.title = AccessibilityPage::tr("Accessibility");
        row.detail = AccessibilityPage::tr("Insert your dictation into apps");
        row.icon = QStringLiteral("accessibility");
        row.color = QColor(175, 82, 222);
        break;
    default:
        row.title = AccessibilityPage::tr("System audio");
        row.detail = AccessibilityPage::tr("Record audio from meeting apps");
        row.icon = QStringLiteral("speaker.wave.2.fill");
        row.color = QColor(142, 142, 147);
        row.optional = true;
        break;
    }
    return row;
}

} // namespace

AccessibilityPage::AccessibilityPage(const OnboardingServices& services, std::function<void()> onComplete,
                                     QWidget* parent)
    : WidgetBase(parent), m_services(services), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("AccessibilityPage"));
    auto* layout = OnboardingPageLayout::column(this);
    layout->addStretch(1);
    auto* heading = OnboardingPageLayout::heading(
        tr("Velmorandine needs your permission to hear your voice and type into your apps."), 320, this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(heading, 0);
    layout->addSpacing(24);
    // The entrance positions run down the page: 0 for the heading, 1 to 3 for the cards, 4 for the
    // button.
    for (int index = 0; index < 3; ++index) {
        if (index > 0)
            layout->addSpacing(10);
        auto* card = new OnboardingPermissionCard(services.knobs, permissionRowFor(index), this);
        m_cards[index] = card;
        layout->addWidget(card);
        OnboardingStepEntrance::stepEntrance(card, index + 1);
    }
    connect(m_cards[0], &OnboardingPermissionCard::actionRequested, this,
            &AccessibilityPage::requestMicrophonePermission);
    connect(m_cards[1], &OnboardingPermissionCard::actionRequested, this,
            &AccessibilityPage::requestAccessibilityPermission);
    connect(m_cards[2], &OnboardingPermissionCard::actionRequested, this,
            &AccessibilityPage::requestSystemAudioPermission);
    layout->addStretch(1);
    m_continue = new OnboardingContinueButton(services.knobs, tr("Continue"), this);
    m_continue->setBoostsAurora(true);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_continue);
    OnboardingStepEntrance::stepEntrance(m_continue, 4);
    connect(m_continue, &QAbstractButton::clicked, this, &AccessibilityPage::continueTapped);

    // The timer is only prepared here; showEvent starts it, so a page that was never shown probes
    // nothing by itself.
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &AccessibilityPage::refreshPermissions);
}

AccessibilityPage::~AccessibilityPage() = default;

// Refused means either that the reading says so, or that the user asked and the reading that
// followed found no microphone. A granted reading overrides both.
bool AccessibilityPage::microphoneDenied() const
{
    return !microphoneGranted() && (m_snapshot.microphone == MicrophoneAccess::denied || m_microphoneRefused);
}

void AccessibilityPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first reading is made at once instead of after the first interval. A further show event
    // while the timer runs changes nothing.
    if (!m_poll.isActive()) {
        refreshPermissions();
        m_poll.start();
    }
}

void AccessibilityPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // This stops new polls only; a reading already under way still arrives and is applied.
    m_poll.stop();
}

void AccessibilityPage::refreshPermissions()
{
    PermissionProbes* probes = m_services.permissions;
    if (!probes)
        return;
    // One reading runs at a time, and calls made meanwhile fold into a single repeat. If a reading
    // takes 1200 ms, the polls at 500 and 1000 ms lead to one more reading, not two.
    if (m_probing) {
        m_refreshAgain = true;
        return;
    }
    m_probing = true;
    QPointer<AccessibilityPage> self(this);
    // The probes ask the sound server and the session bus: never on the main thread.
    QFuture<PermissionSnapshot> reading = QtConcurrent::run([probes] { return probes->probe(); });
    // Passing the page as context brings the result back to its thread, so the members need no
    // lock.
    reading.then(this, [self](PermissionSnapshot snapshot) {
        if (!self)
            return;
        // Cleared before apply(), which emits refreshed(): a slot that asks for another reading
        // can then start one right away.
        self->m_probing = false;
        self->apply(snapshot);
        if (self->m_refreshAgain) {
            self->m_refreshAgain = false;
            self->refreshPermissions();
        }
    });
}

void AccessibilityPage::apply(const PermissionSnapshot& snapshot)
{
    m_snapshot = snapshot;
    ++m_refreshes;
    // The flag is set by requestMicrophonePermission and used up by one reading, so later polls
    // that still find no microphone do not open the sound settings again and again.
    if (m_checkMicrophoneAnswer) {
        m_checkMicrophoneAnswer = false;
        // A request the server did not answer with a microphone counts as refused.
        m_microphoneRefused = snapshot.microphone != MicrophoneAccess::granted;
        if (m_microphoneRefused && !m_soundSettingsMissing)
            openSettings(int(DesktopSettingsLauncher::Panel::sound));
    }
    // A microphone that turns up later, without a new request, also ends the refusal.
    if (snapshot.microphone == MicrophoneAccess::granted)
        m_microphoneRefused = false;
    updateCards();
    emit refreshed();
}

void AccessibilityPage::updateCards()
{
    // Both arrays are in card order. Accessibility has no refused state of its own in the
    // snapshot, so having asked once stands in for it; the granted flag is looked at first.
    const bool granted[3] = {microphoneGranted(), accessibilityGranted(), systemAudioGranted()};
    const bool denied[3] = {microphoneDenied(), m_requestedAccessibility, systemAudioDenied()};
    for (int index = 0; index < 3; ++index) {
        OnboardingPermissionRow row = m_cards[index]->row();
        row.granted = granted[index];
        row.denied = denied[index];
        // The detail starts from the standard text each time, so the reason for an earlier refusal
        // disappears once it no longer holds.
        row.detail = permissionRowFor(index).detail;
        // A refusal says why; where no settings program can be opened the
        // button stays "Allow", which looks again.
        if (!row.granted && row.denied) {
            // Microphone and system audio share the sound settings, so one failed attempt to open
            // them changes the button of both cards.
            const bool missing = index == 1 ? m_accessibilitySettingsMissing : m_soundSettingsMissing;
            if (index == 0)
                row.detail = missing ? tr("No microphone found: connect one") : tr("No microphone found");
            else if (index == 2)
                row.detail = tr("No system audio source found");
            else if (missing)
                row.detail = tr("No accessibility settings program found");
            row.denied = !missing;
        }
        // Polls come twice a second; a card is touched only when its text or one of its flags
        // really differs.
        if (row.detail != m_cards[index]->row().detail || row.denied != m_cards[index]->row().denied ||
            row.granted != m_cards[index]->row().granted)
            m_cards[index]->setRow(row);
    }
}

bool AccessibilityPage::openSettings(int panel)
{
    // Having no launcher at all counts the same as a launcher that fails.
    const bool opened =
        m_services.settingsLauncher && m_services.settingsLauncher->open(DesktopSettingsLauncher::Panel(panel));
    if (!opened) {
        // These flags are not cleared again while the page lives. Once the sound settings have
        // failed to open, the microphone button goes back to taking a new reading.
        if (panel == int(DesktopSettingsLauncher::Panel::sound))
            m_soundSettingsMissing = true;
        else
            m_accessibilitySettingsMissing = true;
        updateCards();
    }
    return opened;
}

void AccessibilityPage::requestMicrophonePermission()
{
    // The first press looks again; once the microphone counts as refused, a press opens the sound
    // settings instead.
    if (microphoneDenied() && !m_soundSettingsMissing) {
        openSettings(int(DesktopSettingsLauncher::Panel::sound));
        return;
    }
    // The sound server asks nobody: the request is another look.
    m_checkMicrophoneAnswer = true;
    // The flag above has to be set before this call, since apply() reads it when the result
    // arrives.
    refreshPermissions();
}

void AccessibilityPage::requestAccessibilityPermission()
{
    // Read before the flag is set: the first press tries to switch the layer on, and later presses
    // open the settings. Without probes even the first press goes to the settings.
    const bool first = !m_requestedAccessibility;
    m_requestedAccessibility = true;
    // The card changes at once, without waiting for the worker.
    updateCards();
    PermissionProbes* probes = m_services.permissions;
    if (!first || !probes) {
        openSettings(int(DesktopSettingsLauncher::Panel::accessibility));
        return;
    }
    QPointer<AccessibilityPage> self(this);
    QFuture<bool> switching = QtConcurrent::run([probes] { return probes->enableAccessibility(); });
    switching.then(this, [self](bool enabled) {
        if (!self)
            return;
        // A failure is only logged; the reading below decides what the card shows, whatever the
        // call returned.
        if (!enabled)
            logMessage("The accessibility layer could not be switched on");
        self->refreshPermissions();
    });
}

void AccessibilityPage::requestSystemAudioPermission()
{
    // From here on the card counts as refused until a reading finds a source.
    m_requestedSystemAudio = true;
    updateCards();
    // Nothing to ask for: the monitor of the output either exists or not.
    if (!systemAudioGranted())
        openSettings(int(DesktopSettingsLauncher::Panel::sound));
}

void AccessibilityPage::continueTapped()
{
    // System audio is optional and is not asked about here.
    if (microphoneGranted() && accessibilityGranted()) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    // One alert at a time: a second press while it is open does nothing. Closing deletes the
    // alert, which clears this QPointer, and the next press can open a new one.
    if (m_alert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Permissions Required"),
                                  tr("Velmorandine works best with both permissions enabled. You can continue "
                                     "without them, but some features may be limited."),
                                  QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("PermissionsRequiredAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* anyway = alert->addButton(tr("Continue Anyway"), QMessageBox::AcceptRole);
    anyway->setObjectName(QStringLiteral("continueAnyway"));
    QPushButton* back = alert->addButton(tr("Go Back"), QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("goBack"));
    alert->setDefaultButton(anyway);
    // Whichever answer closes it, the window manager may hand the keyboard
    // to another window (openbox passes over windows kept out of the
    // taskbar, as the onboarding is): the onboarding takes it back, and the
    // focus is where the step puts it.
    connect(alert, &QDialog::finished, this, [this] { window()->activateWindow(); });
    QPointer<AccessibilityPage> self(this);
    // The completion is queued so that it runs after the button's click has been handled, when it
    // may replace or delete the page. The page may also go before the queued call runs, hence the
    // second check.
    connect(anyway, &QPushButton::clicked, this, [self] {
        if (self && self->m_onComplete)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->m_onComplete();
                },
                Qt::QueuedConnection);
    });
    m_alert = alert;
    // open() returns at once and runs no event loop of its own, so the polling and the rest of the
    // page carry on behind the alert.
    alert->open();
}

} // namespace velm
