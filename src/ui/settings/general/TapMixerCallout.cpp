/*
 * Shows at most one callout about a TapMixer, picked from the phase of TapMixerSetup and the
 * values of TapMixerReadings. The connected signals of both lead to refresh, which picks the box
 * with chooseBox, rebuilds it if something it shows has changed, and tells the setup when its own
 * boxes come and go. The button in the setup box calls setUp, and the resulting phase comes back
 * through the same signals. Calls into the setup can raise these signals again, so refresh guards
 * against running inside itself.
 */
#include "ui/settings/general/TapMixerCallout.h"

#include "ui/kit/InfoButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/settings/general/ProgressSpinner.h"
#include "ui/settings/general/RevealingCallout.h"
#include "ui/settings/general/SecondaryTextLabel.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

QString mixerName(TapMixer mixer)
{
    return QString::fromUtf8(tapMixerInfo(mixer).name);
}

QLabel* calloutText(const QString& text, int pixelSize, QFont::Weight weight, bool secondary, QWidget* parent)
{
    auto* label = secondary ? new SecondaryTextLabel(text, parent) : new QLabel(text, parent);
    label->setWordWrap(true);
    // Rich text is set rather than detected, so bold words and links in the text take effect and
    // callers escape plain text where it could hold special characters.
    label->setTextFormat(Qt::RichText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QPushButton* learnMoreLink(const QUrl& url, QWidget* parent)
{
    auto* link = new QPushButton(TapMixerCallout::tr("Learn more"), parent);
    link->setFlat(true);
    KitFocusRing::attach(link, 4);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = link->font();
    font.setPixelSize(12);
    link->setFont(font);
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: palette(placeholder-text); }"));
    // An empty or malformed address leaves the link visible but disabled, so a click cannot open
    // nothing.
    link->setEnabled(url.isValid());
    QObject::connect(link, &QPushButton::clicked, link, [url] { QDesktopServices::openUrl(url); });
    return link;
}

/// The white check on a blue disc.
class DoneCheck final : public WidgetBase {
public:
    explicit DoneCheck(QWidget* parent) : WidgetBase(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 122, 255));
        painter.drawEllipse(QRectF(rect()));
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(3, 3, -3, -3), QStringLiteral("checkmark"), Qt::white);
    }
};

} // namespace

// The setup and its readings are used by reference for as long as the callout lives, so they must
// outlive it. The refresh at the end picks the first box without waiting for a signal.
TapMixerCallout::TapMixerCallout(TapMixerSetup& setup, GuideLinks links, QWidget* parent)
    : WidgetBase(parent), m_setup(setup), m_links(std::move(links)), m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("TapMixerCallout"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    TapMixerReadings& readings = setup.readings();
    connect(&setup, &TapMixerSetup::phaseChanged, this, &TapMixerCallout::refresh);
    connect(&setup, &TapMixerSetup::failedMixerChanged, this, &TapMixerCallout::refresh);
    connect(&readings, &TapMixerReadings::statusChanged, this, &TapMixerCallout::refresh);
    connect(&readings, &TapMixerReadings::unverifiedAppsChanged, this, &TapMixerCallout::refresh);
    connect(&readings, &TapMixerReadings::replayingMixerChanged, this, &TapMixerCallout::refresh);
    connect(&readings, &TapMixerReadings::muffleSelectedChanged, this, &TapMixerCallout::refresh);
    refresh();
}

// Tells which mixer the setup box is for, or nothing if that box has no place now. While a setup
// runs, the answer comes from the setup alone, so the box stays up even if the readings stop
// reporting a conflict halfway.
std::optional<TapMixer> TapMixerCallout::currentMixer(const TapMixerSetup& setup)
{
    if (setup.phase() == TapMixerSetup::Phase::settingUp)
        return setup.mixer();
    const TapMixerReadings& readings = setup.readings();
    if (!readings.isMuffleSelected())
        return std::nullopt;
    const TapMixerStatus& status = readings.status();
    // The status mixer is looked at only for a conflict, and only one that supports automatic
    // setup counts here; the others are left to chooseBox.
    if (status.kind == TapMixerStatus::Kind::conflict && tapMixerSupportsAutoSetup(status.mixer))
        return status.mixer;
    return std::nullopt;
}

// The order of the checks is the order of priority: a finished setup, then a setup that is running
// or on offer, then untested apps, then an unsupported mixer. The done box comes before the check
// for muffle, so it shows even if muffle is no longer selected.
std::pair<TapMixerCallout::Box, std::optional<TapMixer>> TapMixerCallout::chooseBox(const TapMixerSetup& setup)
{
    if (setup.phase() == TapMixerSetup::Phase::done)
        return {Box::done, setup.mixer()};
    if (const auto mixer = currentMixer(setup))
        return {Box::setUp, mixer};
    const TapMixerReadings& readings = setup.readings();
    if (!readings.isMuffleSelected())
        return {Box::none, std::nullopt};
    const bool conflict = readings.status().kind == TapMixerStatus::Kind::conflict;
    // A conflict outranks untested apps: with both present, this case is passed over and the
    // unsupported box shows.
    if (!readings.unverifiedApps().empty() && !conflict)
        return {Box::untestedApps, std::nullopt};
    // Conflicts with a mixer that can be set up automatically were taken by currentMixer above, so
    // what is left here has no automatic setup.
    if (conflict)
        return {Box::unsupportedApp, readings.status().mixer};
    return {Box::none, std::nullopt};
}

// The two texts differ in which list of the mixer gets the new entry. A single arg call fills
// every %1 in the text.
QString TapMixerCallout::setupDescription(TapMixer mixer)
{
    const QString name = mixerName(mixer);
    if (mixer == TapMixer::soundSource)
        return tr("%1 reroutes your apps' audio the same way Zuruve does. Set up adds Velmorandine to %1's Excluded "
                  "Applications and restarts %1, so Zuruve can run after it.")
            .arg(name);
    return tr("%1 reroutes your apps' audio the same way Zuruve does. Set up adds Velmorandine to %1's hidden apps and "
              "restarts %1, so Zuruve can run after it.")
        .arg(name);
}

void TapMixerCallout::refresh()
{
    // leave and enter call into the setup, which can emit a signal that ends up here again. The
    // inner call only leaves a note, and the outer one makes another pass once its box is
    // complete, so a box is never replaced while it is being built.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        const auto [box, mixer] = chooseBox(m_setup);
        // What the box shows beyond its kind and mixer: a change of it
        // redraws the box without replaying the reveal.
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(
            QString::number(int(m_setup.phase())), QString::number(m_setup.failedMixer() ? int(*m_setup.failedMixer()) : -1),
            QString::number(m_setup.readings().replayingMixer() ? int(*m_setup.readings().replayingMixer()) : -1),
            TapMixerReadings::joinedNames(m_setup.readings().unverifiedApps()));
        // Same kind and same mixer. When a setup starts for the mixer already shown, only the
        // phase in the key changes: the box is rebuilt with a spinner in its button and appears
        // open at once.
        const bool sameBox = box == m_box && mixer == m_mixer;
        // In a do-while loop, continue goes to the condition, so a request noted meanwhile still
        // gets its pass.
        if (sameBox && key == m_contentKey)
            continue;
        const Box previous = m_box;
        if (!sameBox)
            leave(previous);
        delete m_callout;
        // The button was destroyed with the old box. Only buildSetUp sets it again, so it is null
        // for the other boxes.
        m_setUpButton = nullptr;
        // Recorded before enter is called, so that a further pass compares against the box now on
        // screen.
        m_box = box;
        m_mixer = mixer;
        m_contentKey = key;
        QWidget* content = nullptr;
        // The setup box is chosen only with a mixer in hand, and the unsupported one takes it from
        // the status. The done box relies on the setup still naming its mixer in that phase. The
        // untested box needs none.
        switch (box) {
        case Box::done: content = buildDone(*mixer); break;
        case Box::setUp: content = buildSetUp(*mixer); break;
        case Box::untestedApps: content = buildUntested(); break;
        case Box::unsupportedApp: content = buildUnsupported(*mixer); break;
        case Box::none: break;
        }
        if (content) {
            m_callout = new RevealingCallout(content, this);
            m_stack->addWidget(m_callout);
            if (sameBox)
                m_callout->finishReveal();
        }
        updateGeometry();
        // The setup is told only of a new box, not of a redrawn one, and only after the box
        // exists.
        if (!sameBox && mixer)
            enter(box, *mixer);
    } while (m_refreshAgain);
    m_refreshing = false;
}

// The counterpart of enter: hide answers show, and doneBoxHidden answers doneBoxShown. Going from
// the setup box to the done box thus calls hide and then doneBoxShown. The other boxes report
// nothing.
void TapMixerCallout::leave(Box box)
{
    if (box == Box::setUp)
        m_setup.hide();
    else if (box == Box::done)
        m_setup.doneBoxHidden();
}

void TapMixerCallout::enter(Box box, TapMixer mixer)
{
    if (box == Box::setUp)
        m_setup.show(mixer);
    else if (box == Box::done)
        m_setup.doneBoxShown();
}

void TapMixerCallout::finishReveal()
{
    if (m_callout)
        m_callout->finishReveal();
}

// The content is made without a parent, as in the other build methods; the RevealingCallout that
// refresh wraps around it takes ownership.
QWidget* TapMixerCallout::buildDone(TapMixer mixer)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new DoneCheck(content));
    row->addWidget(calloutText(tr("Zuruve is now set up with %1.").arg(mixerName(mixer)), 12, QFont::Medium, false,
                               content),
                   1);
    content->setAccessibleName(tr("Zuruve is now set up with %1.").arg(mixerName(mixer)));
    return content;
}

QWidget* TapMixerCallout::buildSetUp(TapMixer mixer)
{
    const QString name = mixerName(mixer);
    const bool replaying = m_setup.readings().replayingMixer() == mixer;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    const QString title = replaying ? tr("%1 is still replaying Velmorandine.").arg(name)
                                    : tr("Zuruve needs a quick setup with %1.").arg(name);
    column->addWidget(calloutText(title.toHtmlEscaped(), 12, QFont::Medium, false, content));
    QString subtitle;
    if (replaying) {
        subtitle = tr("Restart %1 and Velmorandine to finish setting up Zuruve.").arg(name).toHtmlEscaped();
    } else if (m_setup.failedMixer() == mixer) {
        const QString link = tr("Follow the steps");
        // The link's words are first placed in the sentence as plain text, so a translation can
        // put them anywhere. Escaping must come before the anchor is inserted, or the anchor's own
        // tags would be escaped too. Without a valid address the sentence stays as it is, with no
        // link.
        const QString sentence = tr("Couldn't set it up automatically. %1 instead.").arg(link).toHtmlEscaped();
        subtitle = sentence;
        if (m_links.manualSetup.isValid())
            subtitle.replace(link.toHtmlEscaped(), QStringLiteral("<a href=\"%1\">%2</a>")
                                                      .arg(m_links.manualSetup.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                           link.toHtmlEscaped()));
    }
    if (!subtitle.isEmpty()) {
        QLabel* label = calloutText(subtitle, 11, QFont::Normal, true, content);
        label->setObjectName(QStringLiteral("TapMixerCalloutSubtitle"));
        label->setOpenExternalLinks(true);
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    row->addSpacing(8);
    // While the mixer still replays, a restart is what is needed, so the box ends here without the
    // info button and the setup button.
    if (replaying)
        return content;

    // Without a valid address the info button explains the setup but offers no action.
    std::optional<InfoButtonAction> manual;
    if (m_links.manualSetup.isValid())
        manual = InfoButtonAction{tr("Set it up by hand"),
                                  [url = m_links.manualSetup] { QDesktopServices::openUrl(url); }};
    auto* info = new InfoButton(setupDescription(mixer), 300, manual, content);
    info->setAccessibleName(tr("About the setup with %1").arg(name));
    row->addWidget(info);

    // In this phase currentMixer returns the setup's own mixer, so a running setup is the one this
    // box is about.
    const bool running = m_setup.phase() == TapMixerSetup::Phase::settingUp;
    auto* button = new QPushButton(running ? QString() : tr("Set up"), content);
    // The button has no text while the setup runs, so its name for assistive technology is set
    // separately.
    button->setAccessibleName(tr("Set up %1 for Zuruve").arg(name));
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    SecondaryButtonStyle::apply(button);
    // Measured from the idle text even when the button is empty, so the button does not shrink as
    // the spinner replaces the words. The font has to be set before this.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(tr("Set up")) + 20);
    // Disabled during a setup, so a second click cannot start another.
    button->setEnabled(!running);
    if (running) {
        auto* spinner = new ProgressSpinner(12, button);
        auto* overlay = new QHBoxLayout(button);
        overlay->setContentsMargins(0, 0, 0, 0);
        overlay->addWidget(spinner, 0, Qt::AlignCenter);
    }
    // The mixer is captured by value: a click acts on the one this box was built for, whatever the
    // readings say by then.
    connect(button, &QPushButton::clicked, this, [this, mixer] { m_setup.setUp(mixer); });
    m_setUpButton = button;
    row->addWidget(button);
    return content;
}

QWidget* TapMixerCallout::buildUntested()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // App names are escaped before they go into a text with markup, so an ampersand in a name
    // appears as itself.
    const QString names = TapMixerReadings::joinedNames(m_setup.readings().unverifiedApps()).toHtmlEscaped();
    row->addWidget(calloutText(tr("%1 can get in the way of Zuruve. If your audio cuts out while dictating, switch to "
                                  "<b>Lower</b>.")
                                   .arg(names),
                               12, QFont::Normal, true, content),
                   1, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(learnMoreLink(m_links.untestedApps, content), 0, Qt::AlignTop);
    return content;
}

QWidget* TapMixerCallout::buildUnsupported(TapMixer mixer)
{
    // Escaped once here because both labels below put the name into rich text.
    const QString name = mixerName(mixer).toHtmlEscaped();
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(calloutText(tr("Zuruve doesn't work with %1").arg(name), 12, QFont::DemiBold, false, content));
    column->addWidget(calloutText(tr("%1 reroutes your apps' audio the same way Zuruve does, so Velmorandine uses "
                                     "<b>Lower</b> instead.")
                                      .arg(name),
                                  12, QFont::Normal, true, content));
    row->addLayout(column, 1);
    row->addSpacing(8);
    row->addWidget(learnMoreLink(m_links.unsupportedApps, content), 0, Qt::AlignTop);
    return content;
}

} // namespace velm
