/*
 * Compares the asset name chosen for each agent identifier as plain strings, then paints logos
 * into transparent images and reads single pixels back. The transparent start lets a pixel's alpha
 * show whether the logo covered it, so no reference pictures are needed.
 */
#include "ui/content/AgentLogo.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velm {
namespace {

QImage drawn(const QString& agent, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AgentLogo::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), agent);
    return image;
}

TEST(AgentLogo, IdentifiersMatchExactlyAndEverythingElseIsOpencode)
{
    struct Case {
        const char* agent;
        const char* asset;
    };
    // The near misses matter most: "claude", "Claude-Code" and " codex" show that there is no
    // prefix match, case folding or trimming, and that an unknown name falls back instead of
    // failing.
    const Case cases[] = {
        {"opencode", "Agents/agentOpencode"},
        {"claude-code", "Agents/agentClaudeCode"},
        {"claudecode", "Agents/agentClaudeCode"},
        {"claude", "Agents/agentOpencode"},
        {"Claude-Code", "Agents/agentOpencode"},
        {"codex", "Agents/agentCodex"},
        {"cursor", "Agents/agentCursor"},
        {"pi", "Agents/agentPi"},
        {"grok", "Agents/agentGrok"},
        {"grok-bot", "Agents/agentGrokBot"},
        {"deepseek", "Agents/agentDeepseek"},
        {"deepseek-harness", "Agents/agentDeepseek"},
        {"dsh", "Agents/agentDeepseek"},
        {"", "Agents/agentOpencode"},
        {" codex", "Agents/agentOpencode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentLogo::assetName(QString::fromUtf8(c.agent)), QString::fromUtf8(c.asset)) << c.agent;
    EXPECT_TRUE(AgentLogo::isOpenAIBadge("openai"));
    EXPECT_TRUE(AgentLogo::isOpenAIBadge("chatgpt"));
    EXPECT_FALSE(AgentLogo::isOpenAIBadge("OpenAI"));
}

TEST(AgentLogo, EveryAssetDrawsSomethingAndTheOpenAIBadgeFillsItsFrame)
{
    for (const QString& agent : {QStringLiteral("opencode"), QStringLiteral("claude-code"), QStringLiteral("codex"),
                                 QStringLiteral("cursor"), QStringLiteral("pi"), QStringLiteral("grok"),
                                 QStringLiteral("grok-bot"), QStringLiteral("deepseek"), QStringLiteral("openai")}) {
        const QImage image = drawn(agent, QSize(40, 40));
        // Counts the pixels that differ from the one near the corner, taken as the tile's colour.
        // A plain tile gives 0; more than 40 of the 1600 must differ to count as a mark.
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixelColor(x, y) != image.pixelColor(1, 1);
        EXPECT_GT(marked, 40) << agent.toStdString() << ": no mark on the tile";
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 255) << agent.toStdString();
    }
    // Not square: the logo keeps its square in the middle; the badge's black fills all.
    const QImage wide = drawn(QStringLiteral("claude-code"), QSize(80, 40));
    // In 80x40 the centred 40-pixel square spans x 20 to 59, so x 2 lies outside it and must stay
    // clear, while the point at 40,2 lies inside near its top.
    EXPECT_EQ(wide.pixelColor(2, 20).alpha(), 0);
    EXPECT_EQ(wide.pixelColor(40, 2).alpha(), 255);
    const QImage badge = drawn(QStringLiteral("openai"), QSize(80, 40));
    // The same two points as for the logo above, but both must be black. 62% of the 40-pixel
    // height is about 25, which leaves some seven black rows above the mark.
    EXPECT_EQ(badge.pixelColor(2, 20), QColor(Qt::black));
    EXPECT_EQ(badge.pixelColor(40, 2), QColor(Qt::black)) << "the white mark reached the edge (it is drawn at 62%)";
}

} // namespace
} // namespace velm
