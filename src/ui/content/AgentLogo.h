#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

/// The logo of a coding agent or a language-model provider, named by its
/// identifier (compared exactly). It fills the frame it is given, keeping
/// the logo square and centred; an unknown identifier shows the opencode
/// logo. Clicks pass through. Main thread only.
class AgentLogo : public WidgetBase {
    Q_OBJECT
public:
    explicit AgentLogo(const QString& agent = QString(), QWidget* parent = nullptr);

    void setAgent(const QString& agent);
    QString agent() const { return m_agent; }

    /// The logo asset of an identifier ("Agents/agentClaudeCode" ...).
    static QString assetName(const QString& agent);
    /// Every asset a logo may show, the OpenAI badge's "providerOpenAI" last.
    static QStringList assetNames();
    /// Whether `agent` is drawn as the OpenAI badge.
    static bool isOpenAIBadge(const QString& agent);
    /// Draws the logo of `agent` into `frame`.
    static void paint(QPainter& painter, const QRectF& frame, const QString& agent);

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_agent;
};

} // namespace velm
