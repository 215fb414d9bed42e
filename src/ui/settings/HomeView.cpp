#include "ui/settings/HomeView.h"

#include "ui/settings/RecentRecordingsView.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velm {

HomeView::HomeView(HistoryManager& history, NotificationCenter& bus, Parts parts, QWidget* parent)
    : SettingsPage(parent)
{
    setObjectName(QStringLiteral("HomeView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The statistics above the recordings come with their own area; until
    // then the section starts where the other pages' content does.
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    if (parts.statistics) {
        if (QWidget* statistics = parts.statistics(m_scroll->columnWidget())) {
            // The card ends where the recordings' cards below it end.
            auto* aligned = new QHBoxLayout;
            aligned->setContentsMargins(0, 0, HistoryRow::kTrailingInset, 0);
            aligned->addWidget(statistics);
            m_scroll->column()->addLayout(aligned);
        }
    }
    m_recent = new RecentRecordingsView(history, bus, parts.historyRow, m_scroll->columnWidget());
    m_scroll->column()->addWidget(m_recent);
    connect(m_recent, &RecentRecordingsView::historyRequested, this,
            [this] { emit tabRequested(SettingsViewTab::history); });

    m_topBar = new TopBar(title(), {}, false, this);
    QWidget* microphone = parts.microphoneButton ? parts.microphoneButton(m_topBar) : nullptr;
    if (!microphone) {
        // Where the microphone button goes once the device pickers exist.
        microphone = new QWidget(m_topBar);
        microphone->setObjectName(QStringLiteral("AudioDeviceButtonSlot"));
        microphone->setFixedSize(0, 28);
    }
    m_topBar->setTrailing(microphone);
}

QString HomeView::title() const
{
    return tr("Home");
}

} // namespace velm
