#include "ui/debug/DebugMuffleTab.h"

#include "ui/debug/DebugWidgets.h"
#include "util/UserDefaults.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velm {

namespace tapmixer {

namespace {

struct Entry {
    TapMixerDebugScenario scenario;
    const char* raw;
    const char* title;
};

constexpr Entry kEntries[] = {{TapMixerDebugScenario::off, "off", "Off (real detection)"},
                              {TapMixerDebugScenario::fineTuneSetup, "fineTuneSetup", "FineTune, not set up"},
                              {TapMixerDebugScenario::fineTuneDone, "fineTuneDone", "FineTune, set up"},
                              {TapMixerDebugScenario::soundSourceSetup, "soundSourceSetup", "SoundSource, not set up"},
                              {TapMixerDebugScenario::soundSourceDone, "soundSourceDone", "SoundSource, set up"},
                              {TapMixerDebugScenario::unsupported, "unsupported", "Unsupported (Background Music)"},
                              {TapMixerDebugScenario::untested, "untested", "Untested (Audio Hijack, Loopback)"}};

const Entry& entry(TapMixerDebugScenario scenario)
{
    for (const Entry& candidate : kEntries) {
        if (candidate.scenario == scenario)
            return candidate;
    }
    return kEntries[0];
}

} // namespace

QList<TapMixerDebugScenario> allScenarios()
{
    QList<TapMixerDebugScenario> scenarios;
    for (const Entry& candidate : kEntries)
        scenarios.append(candidate.scenario);
    return scenarios;
}

QString rawValue(TapMixerDebugScenario scenario)
{
    return QString::fromLatin1(entry(scenario).raw);
}

QString title(TapMixerDebugScenario scenario)
{
    return QString::fromLatin1(entry(scenario).title);
}

} // namespace tapmixer

DebugMuffleTab::DebugMuffleTab(UserDefaults& defaults, QWidget* parent)
    : WidgetBase(parent), m_defaults(defaults), m_rows(new QButtonGroup(this))
{
    m_defaults.registerDefaults({{QString::fromLatin1(kScenarioKey), QStringLiteral("off")}});
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    QLabel* heading = debugui::sectionTitle(QStringLiteral("Audio app scenario"));
    column->addWidget(heading);
    QLabel* explanation = debugui::caption(
        QStringLiteral("Shows Settings \u2192 Sound (picker, hover note, box) as if these apps were running. Zuruve's "
                       "audio still follows the apps that really run. For the completion note, open Settings \u2192 "
                       "Sound with Zuruve selected and switch from \"not set up\" to \"set up\"."),
        true);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    for (TapMixerDebugScenario scenario : tapmixer::allScenarios()) {
        auto* row = new QRadioButton(tapmixer::title(scenario), this);
        row->setObjectName(QStringLiteral("scenario-") + tapmixer::rawValue(scenario));
        connect(row, &QRadioButton::clicked, this, [this, scenario] { choose(scenario); });
        m_rows->addButton(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    m_defaults.observe(QString::fromLatin1(kScenarioKey), this, [this](const QVariant&) { showStored(); });
    showStored();
}

void DebugMuffleTab::choose(TapMixerDebugScenario scenario)
{
    m_defaults.setValue(QString::fromLatin1(kScenarioKey), tapmixer::rawValue(scenario));
    showStored();
}

QString DebugMuffleTab::checkedScenario() const
{
    QAbstractButton* checked = m_rows->checkedButton();
    return checked ? checked->objectName().mid(int(qstrlen("scenario-"))) : QString();
}

void DebugMuffleTab::showStored()
{
    const QString stored = m_defaults.stringValue(QString::fromLatin1(kScenarioKey));
    // Exclusive groups cannot show no row checked: unchecking needs it off.
    m_rows->setExclusive(false);
    for (QAbstractButton* row : m_rows->buttons())
        row->setChecked(row->objectName() == QStringLiteral("scenario-") + stored);
    m_rows->setExclusive(true);
}

} // namespace velm
