#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velm {

class AgentMCPManager;

/// The card that asks which Grok Bot bot meetings open in: the bots, "Create
/// a bot" and "Use This Bot" (the default button, Return).
class GrokBotChooserCard : public WidgetBase {
    Q_OBJECT
public:
    GrokBotChooserCard(AgentMCPManager& manager, QWidget* parent = nullptr);

    std::optional<QString> choice() const { return m_choice; }
    void choose(const QString& botId);
    QList<QPushButton*> botButtons() const { return m_botButtons; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* confirmButton() const { return m_confirm; }
    void confirmChoice();
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentMCPManager& m_manager;
    std::optional<QString> m_choice;
    QVBoxLayout* m_list;
    QList<QPushButton*> m_botButtons;
    QPushButton* m_create;
    QPushButton* m_confirm;
};

/// The bot chooser over the whole settings window: a dimming layer and the
/// card, shown while the manager asks for it. Escape and a click on the
/// dimming close it; Escape is the settings window's own key only while that
/// window is active, so elsewhere (the recording window's cancel) it passes on.
class GrokBotChooserOverlay : public WidgetBase {
    Q_OBJECT
public:
    GrokBotChooserOverlay(AgentMCPManager& manager, QWidget* root);

    GrokBotChooserCard* card() const { return m_card; }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    AgentMCPManager& m_manager;
    QPointer<GrokBotChooserCard> m_card;
    bool m_shown = false;
};

} // namespace velm
