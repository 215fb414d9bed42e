#include "ui/settings/SettingsPlaceholderPages.h"

#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velm {

PlaceholderSettingsPage::PlaceholderSettingsPage(SettingsViewTab tab, QWidget* parent)
    : SettingsPage(parent), m_tab(tab)
{
    setObjectName(QStringLiteral("PlaceholderSettingsPage"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({}, true, this);
    stack->addWidget(scroll);
    m_message = new QLabel(tr("The %1 page is not part of this version yet.").arg(settingsViewTabTitle(tab)), this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    scroll->column()->addWidget(m_message);
    // Made after the scroll view and not put in the layout, so it lies over the page's content as
    // a later sibling; this page owns it. title() can be called here because m_tab is already set.
    new TopBar(title(), {}, false, this);
}

QString PlaceholderSettingsPage::title() const
{
    return settingsViewTabTitle(m_tab);
}

FallbackSettingsPage::FallbackSettingsPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName(QStringLiteral("FallbackSettingsPage"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollView({16, 16, 20, 550}, false, this);
    stack->addWidget(scroll);
    auto* line = new QLabel(text(), this);
    line->setObjectName(QStringLiteral("FallbackText"));
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    scroll->column()->addWidget(line);
}

QString FallbackSettingsPage::text()
{
    return tr("Hey, you're not supposed to be here...");
}

} // namespace velm
