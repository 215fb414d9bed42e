/*
 * Builds the tab once in the constructor and from then on redraws it from the manager's state.
 * Start/Stop and the slider only send requests to DebugWindowManager; its two change signals lead
 * back to refresh(), which reads the current DebugInfo and fills the time, the error and the
 * reading panels. A slider move goes through moveSlider(), which writes the snapped rate into the
 * caller's double, and applySlider() hands that stored rate to the manager.
 */
#include "ui/debug/InspectorTab.h"

#include "ui/debug/DebugTextCuts.h"
#include "ui/debug/DebugWidgets.h"
#include "ui/debug/DebugWindowManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace velm {

namespace {

// The slider works in hundredths of a second.
int sliderUnits(double seconds)
{
    // Rounds instead of truncating, because 0.29 * 100 comes out just below 29 in floating point
    // and a plain cast would give 28.
    return int(std::lround(seconds * 100));
}

} // namespace

double InspectorTab::snappedRate(double seconds)
{
    // The grid starts at 0.1, not at 0: 1.0 gives 0.9 / 0.25 = 3.6, rounded to 4 steps, so 1.1.
    // The clamp matters at the top, where 5.0 rounds to 20 steps, or 5.1, and is cut back to 5.0.
    const double steps = std::round((seconds - kMinimumRate) / kRateStep);
    return std::clamp(kMinimumRate + steps * kRateStep, kMinimumRate, kMaximumRate);
}

// The manager and the rate are held by reference, and the feedback string by the actions panel, so
// all three must outlive the tab.
InspectorTab::InspectorTab(DebugWindowManager& manager, double& refreshRateSlider,
                           DebugActionsPanel::Dependencies actions, QString& actionFeedback, QWidget* parent)
    : WidgetBase(parent), m_manager(manager), m_refreshRateSlider(refreshRateSlider)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* controls = new QHBoxLayout;
    m_startStop = new QPushButton(this);
    m_startStop->setObjectName(QStringLiteral("startStop"));
    m_startStop->setDefault(true);
    // The button's text is not touched here; it follows isEnabledChanged through refresh(), so it
    // shows the manager's real state.
    connect(m_startStop, &QPushButton::clicked, this, [this] {
        if (m_manager.isEnabled())
            m_manager.stopMonitoring();
        else
            m_manager.startMonitoring();
    });
    controls->addWidget(m_startStop);
    controls->addStretch(1);
    auto* rateRow = new QWidget(this);
    rateRow->setFixedWidth(250);
    auto* rate = new QHBoxLayout(rateRow);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->addWidget(debugui::caption(QStringLiteral("0.1s")));
    m_slider = new QSlider(Qt::Horizontal, rateRow);
    m_slider->setObjectName(QStringLiteral("refreshRate"));
    m_slider->setRange(sliderUnits(kMinimumRate), sliderUnits(kMaximumRate));
    m_slider->setSingleStep(sliderUnits(kRateStep));
    m_slider->setPageStep(sliderUnits(kRateStep));
    // Runs before the connections below, so the starting value triggers none of them. It is not
    // snapped: 1.0 s goes in as 100.
    m_slider->setValue(sliderUnits(m_refreshRateSlider));
    rate->addWidget(m_slider, 1);
    rate->addWidget(debugui::caption(QStringLiteral("5s")));
    m_rateLabel = debugui::caption(QString());
    m_rateLabel->setObjectName(QStringLiteral("refreshRateLabel"));
    m_rateLabel->setFixedWidth(35);
    rate->addWidget(m_rateLabel);
    controls->addWidget(rateRow);
    header->addLayout(controls);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int units) { moveSlider(units / 100.0); });
    // Moves between press and release change only the label and the stored rate, so a long drag
    // does not start monitoring again at each value it passes.
    connect(m_slider, &QSlider::sliderPressed, this, &InspectorTab::applySlider);
    connect(m_slider, &QSlider::sliderReleased, this, &InspectorTab::applySlider);

    m_error = debugui::caption(QString());
    m_error->setObjectName(QStringLiteral("snapshotError"));
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_error->setPalette(red);
    header->addWidget(m_error);
    auto* timeRow = new QHBoxLayout;
    timeRow->addStretch(1);
    m_time = debugui::caption(QString(), true);
    m_time->setObjectName(QStringLiteral("snapshotTime"));
    timeRow->addWidget(m_time);
    header->addLayout(timeRow);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* panels = new QVBoxLayout(content);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(10);
    m_actions = new DebugActionsPanel(std::move(actions), actionFeedback, content);
    m_application = new ActiveApplicationPanel(content);
    m_selection = new SelectedTextPanel(content);
    m_clipboard = new ClipboardPanel(content);
    m_element = new FocusedElementPanel(content);
    m_content = new FocusedContentPanel(content);
    for (QWidget* panel :
         std::initializer_list<QWidget*>{m_actions, m_application, m_selection, m_clipboard, m_element, m_content})
        panels->addWidget(panel);
    panels->addStretch(1);
    // The scroll area takes ownership of the content, which was created without a parent.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Screen readers (and the end-to-end test) tell the panels' texts apart by these.
    for (QLabel* label : findChildren<QLabel*>()) {
        // The search is recursive, so it must come after the panels are in the tab's widget tree
        // and the names are set. Labels without a name are skipped.
        if (!label->objectName().isEmpty())
            label->setAccessibleDescription(label->objectName());
    }
    connect(&m_manager, &DebugWindowManager::debugInfoChanged, this, &InspectorTab::refresh);
    connect(&m_manager, &DebugWindowManager::isEnabledChanged, this, &InspectorTab::refresh);
    // The first value stands as it is (1.0 s lies off the step grid).
    m_rateLabel->setText(QString::asprintf("%.1fs", m_refreshRateSlider));
    // The signals report only later changes, so the first fill is done by hand.
    refresh();
}

void InspectorTab::moveSlider(double seconds)
{
    // A move to 1.2 is stored as 1.1, and the label reads "1.1s".
    m_refreshRateSlider = snappedRate(seconds);
    m_rateLabel->setText(QString::asprintf("%.1fs", m_refreshRateSlider));
    const QSignalBlocker blocker(m_slider);
    // While the handle is held it stays under the pointer, even between grid points. Otherwise it
    // is put on the snapped value, with signals blocked so that listeners do not take this for a
    // new change.
    if (m_slider->value() != sliderUnits(m_refreshRateSlider) && !m_slider->isSliderDown())
        m_slider->setValue(sliderUnits(m_refreshRateSlider));
}

void InspectorTab::applySlider()
{
    // The rate goes in before monitoring is started again, so the new start finds it. A stopped
    // manager only receives the rate and stays stopped.
    m_manager.setRefreshRate(m_refreshRateSlider);
    if (m_manager.isEnabled())
        m_manager.startMonitoring();
}

void InspectorTab::refresh()
{
    const DebugInfo& info = m_manager.debugInfo();
    m_startStop->setText(m_manager.isEnabled() ? QStringLiteral("Stop") : QStringLiteral("Start"));
    // Without an error the label is hidden and takes no room in the layout.
    m_error->setVisible(bool(info.errorMessage));
    m_error->setText(info.errorMessage.value_or(QString()));
    m_time->setVisible(m_manager.isEnabled());
    m_time->setText(debugtext::timeOfDay(info.timestamp));
    // These are the panels' own show(info), which takes the snapshot, not QWidget::show(). The
    // actions panel is left out because it does not display the snapshot.
    m_application->show(info);
    m_selection->show(info);
    m_clipboard->show(info);
    m_element->show(info);
    m_content->show(info);
}

} // namespace velm
