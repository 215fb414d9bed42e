/*
 * Builds the complete content of warning and confirmation cards as plain values, and estimates how
 * wide such a card should be. Callers reach a fixed warning through an accessor that builds it
 * once, or get a fresh value where an agent or model name shapes the text; both routes end in
 * make(), which also translates the second button. Nothing is drawn here: colours stay symbolic
 * until resolved() is given a scheme. The width rule measures the body text, turns its height into
 * a number of lines and picks one of two widths, unless the configuration carries its own.
 */
#include "ui/dialogs/WarningConfig.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>
#include <cstring>

namespace velm {

namespace {

// The translation context that tr() looks keys up in; translation files must list these texts
// under the same name, or the English key is shown.
constexpr const char* kContext = "WarningConfig";

const QColor kOrange(0xFF, 0x95, 0x00);
const QColor kGray(0x8E, 0x8E, 0x93);
const QColor kGreen(0x34, 0xC7, 0x59);

// Takes English keys, not display texts, and translates them here. The null second key leaves the
// card with a single button, and the agent identifier goes unchanged into the logo icon.
WarningConfig agentInstalled(const char* title, const char* message, const QString& agent)
{
    return WarningConfig::make(WarningConfig::tr(title), WarningConfig::tr(message), IconSpec::agentLogo(agent),
                               WarningConfig::tr("Done"), PrimaryButtonRole::dark, nullptr, ButtonLayout::vertical,
                               ContentAlignment::center);
}

} // namespace

// A label colour has no RGB of its own: the scheme picks black or white and the opacity becomes
// its alpha. So label(0.85) is white at alpha 0.85 in the dark scheme and black at 0.85 otherwise,
// while a fixed colour ignores the scheme.
QColor WarningColor::resolved(ColorScheme scheme) const
{
    if (kind == Kind::fixed)
        return color;
    QColor label = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    label.setAlphaF(float(opacity));
    return label;
}

// Compares just the field that resolved() reads for this kind, so a leftover colour in a label
// value, or a leftover opacity in a fixed one, doesn't make two equal-looking colours differ.
bool WarningColor::operator==(const WarningColor& other) const
{
    if (kind != other.kind)
        return false;
    return kind == Kind::fixed ? color == other.color : opacity == other.opacity;
}

IconSpec IconSpec::sfSymbol(const QString& name, WarningColor color, std::optional<WarningColor> secondaryColor)
{
    IconSpec icon;
    icon.kind = Kind::sfSymbol;
    icon.name = name;
    icon.color = color;
    icon.secondaryColor = secondaryColor;
    return icon;
}

IconSpec IconSpec::agentLogo(const QString& agent)
{
    IconSpec icon;
    icon.kind = Kind::agentLogo;
    icon.name = agent;
    return icon;
}

IconSpec IconSpec::modelLogos(const QStringList& ids)
{
    IconSpec icon;
    icon.kind = Kind::modelLogos;
    icon.ids = ids;
    return icon;
}

// Fields that the kind doesn't use are left out of the comparison. A new kind or a new field needs
// its case here, because WarningConfig's defaulted comparison relies on this operator.
bool IconSpec::operator==(const IconSpec& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::sfSymbol: return name == other.name && color == other.color && secondaryColor == other.secondaryColor;
    case Kind::agentLogo: return name == other.name;
    case Kind::modelLogos: return ids == other.ids;
    case Kind::none: return true;
    }
    // Reached only when kind holds a value outside the enumerators handled above.
    return true;
}

// The key is the English text itself, and Qt returns it unchanged when no translation is found, so
// an untranslated card still reads correctly.
QString WarningConfig::tr(const char* key)
{
    return QCoreApplication::translate(kContext, key);
}

// Leaves messageParts unset; a caller that wants a styled body adds the parts to the returned
// value. Title, message and primary label must already be translated, whereas the second button
// arrives as a key.
WarningConfig WarningConfig::make(const QString& title, const QString& message, IconSpec icon, const QString& primary,
                                  PrimaryButtonRole role, const char* secondaryKey, ButtonLayout layout,
                                  ContentAlignment alignment, std::optional<qreal> width)
{
    WarningConfig config;
    config.title = title;
    config.message = message;
    config.iconSpec = std::move(icon);
    config.primaryButtonText = primary;
    config.primaryButtonRole = role;
    // Without a key the optional label stays empty and secondaryIsCancel keeps its default of
    // false.
    if (secondaryKey) {
        config.secondaryButtonText = tr(secondaryKey);
        // The key decides, not the translated label.
        config.secondaryIsCancel = std::strcmp(secondaryKey, "Cancel") == 0;
    }
    config.buttonLayout = layout;
    config.contentAlignment = alignment;
    config.width = width;
    return config;
}

QString WarningConfig::measuredText() const
{
    if (!messageParts)
        return message;
    QString joined;
    // Parts are joined without a separator, so each one has to carry its own spaces and line
    // breaks.
    for (const MessagePart& part : *messageParts)
        joined += part.text;
    return joined;
}

QFont WarningConfig::measuringFont()
{
    QFont font = QGuiApplication::font();
    // A pixel size rather than a point size keeps the estimate independent of the screen's logical
    // DPI.
    font.setPixelSize(13);
    return font;
}

int WarningConfig::lineCountForHeight(qreal height)
{
    // The divisor is the fixed kLineHeight, not the font's own line spacing: 39 / 16 = 2.44 gives
    // 2 lines, 40 / 16 = 2.5 gives 3.
    return int(std::round(height / kLineHeight));
}

int WarningConfig::estimatedLineCount(const QFont& font) const
{
    const QString text = measuredText();
    if (text.isEmpty())
        return 0;
    // The rectangle is 220 wide and practically unlimited in height, so text wraps at the width
    // and is never cut short by the height. Line breaks in the text count too: the blank line made
    // by "\n\n" adds to the measured height.
    const QRectF bounds =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, kTextWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    return lineCountForHeight(bounds.height());
}

int WarningConfig::estimatedLineCount() const
{
    return estimatedLineCount(measuringFont());
}

// An explicit width wins and skips the measuring. Otherwise the rounding decides at the border: a
// body 55 high is 3.44, so 3 lines and 260 wide; one 56 high is 3.5, so 4 lines and 300 wide.
qreal WarningConfig::effectiveWidth(const QFont& font) const
{
    if (width)
        return *width;
    return estimatedLineCount(font) < 4 ? kNarrowWidth : kWideWidth;
}

qreal WarningConfig::effectiveWidth() const
{
    return effectiveWidth(measuringFont());
}

const WarningConfig& WarningConfig::lidClosed()
{
    // The laptop symbol with a warning badge: the badge orange, the laptop grey.
    static const WarningConfig config =
        make(tr("Lid is Closed"),
             tr("Your laptop lid is closed. The built-in microphone won't work in clamshell mode.\n\nPlease select an "
                "external microphone."),
             IconSpec::sfSymbol(QStringLiteral("laptopcomputer.trianglebadge.exclamationmark"),
                                WarningColor::fixed(kOrange), WarningColor::fixed(kGray)),
             tr("Choose Another"), PrimaryButtonRole::normal, "Use Anyway", ButtonLayout::vertical,
             ContentAlignment::center);
    return config;
}

const WarningConfig& WarningConfig::accessibilityRequired()
{
    // The label colour is stored unresolved, which lets this one shared value serve both the light
    // and the dark scheme.
    static const WarningConfig config =
        make(tr("Velmorandine can't type into your apps"),
             tr("Turn on the desktop's accessibility (assistive technologies) so Velmorandine can paste."),
             IconSpec::sfSymbol(QStringLiteral("accessibility"), WarningColor::label(0.85)),
             tr("Open Accessibility Settings"), PrimaryButtonRole::normal, "Not now", ButtonLayout::vertical,
             ContentAlignment::center);
    return config;
}

const WarningConfig& WarningConfig::claudeCodePluginInstalled()
{
    static const WarningConfig config =
        agentInstalled("Claude Code plugin installed",
                       "Velmorandine will pop up when Claude Code needs your input or is done working.\n\nYou can "
                       "speak, type and paste images in your messages.",
                       QStringLiteral("claude-code"));
    return config;
}

const WarningConfig& WarningConfig::openCodePluginInstalled()
{
    static const WarningConfig config =
        agentInstalled("OpenCode plugin installed",
                       "Velmorandine will pop up when OpenCode needs your input or is done working.\n\nYou can "
                       "speak, type and paste images in your messages.",
                       QStringLiteral("opencode"));
    return config;
}

const WarningConfig& WarningConfig::codexPluginInstalled()
{
    static const WarningConfig config =
        agentInstalled("Codex plugin installed",
                       "Velmorandine will pop up when Codex needs your input or is done working.\n\nYou can speak, "
                       "type and paste images in your messages.",
                       QStringLiteral("codex"));
    return config;
}

const WarningConfig& WarningConfig::piExtensionInstalled()
{
    static const WarningConfig config =
        agentInstalled("Pi extension installed",
                       "Velmorandine will pop up when Pi needs your input or is done working.\n\nYou can speak, type "
                       "and paste images in your messages.",
                       QStringLiteral("pi"));
    return config;
}

const WarningConfig& WarningConfig::grokPluginInstalled()
{
    // This message promises a pop-up for finished work and says nothing about input, unlike the
    // one for Claude Code, so the install texts can't be folded into one template with a name
    // filled in.
    static const WarningConfig config = agentInstalled(
        "Grok plugin installed",
        "Velmorandine will pop up when Grok is done working.\n\nYou can speak, type and paste images in your messages.",
        QStringLiteral("grok"));
    return config;
}

const WarningConfig& WarningConfig::deepSeekHarnessInstalled()
{
    static const WarningConfig config =
        agentInstalled("DeepSeek Harness integration installed",
                       "Velmorandine will pop up when DeepSeek Harness is done working.\n\nYou can speak, type and "
                       "paste images in your messages.",
                       QStringLiteral("deepseek-harness"));
    return config;
}

const WarningConfig& WarningConfig::agentPluginInstalled()
{
    static const WarningConfig config =
        make(tr("Agent Plugin Installed"), tr("When your agent needs input it will surface here."),
             IconSpec::sfSymbol(QStringLiteral("checkmark.circle.fill"), WarningColor::fixed(kGreen)), tr("Got it"),
             PrimaryButtonRole::dark, nullptr, ButtonLayout::vertical, ContentAlignment::center);
    return config;
}

const WarningConfig& WarningConfig::noCompatibleModes()
{
    static const WarningConfig config =
        make(tr("No compatible modes"), tr("Change a mode's settings to use this model."), IconSpec::none(), tr("OK"),
             PrimaryButtonRole::dark, nullptr, ButtonLayout::horizontal, ContentAlignment::leading);
    return config;
}

// Matching is case-sensitive: "codex" finds its own warning, "Codex" falls through to the generic
// one. The result is a copy, so a caller may alter it without touching the shared value.
WarningConfig WarningConfig::pluginInstalled(const QString& agent)
{
    if (agent == QLatin1String("claude-code"))
        return claudeCodePluginInstalled();
    if (agent == QLatin1String("opencode"))
        return openCodePluginInstalled();
    if (agent == QLatin1String("codex"))
        return codexPluginInstalled();
    if (agent == QLatin1String("pi"))
        return piExtensionInstalled();
    if (agent == QLatin1String("grok"))
        return grokPluginInstalled();
    if (agent == QLatin1String("deepseek-harness"))
        return deepSeekHarnessInstalled();
    return agentPluginInstalled();
}

// The plain message stays empty because the body lives in messageParts, which measuredText()
// prefers. An agent with a known command gets three parts, with the command styled on its own;
// other agents get one plain part.
WarningConfig WarningConfig::disableAgentForSession(const QString& agent)
{
    WarningConfig config =
        make(tr("Disable Velmorandine for this session?"), QString(), IconSpec::none(), tr("Disable"),
             PrimaryButtonRole::destructive, "Cancel", ButtonLayout::horizontal, ContentAlignment::leading);
    // The command and the space before it are non-breaking, so the command
    // never breaks across lines.
    QString command;
    QString text;
    if (agent == QLatin1String("claude-code")) {
        command = QString::fromUtf8("/velmorandine\u00A0on");
        text = tr("Velmorandine won't respond for the rest of this session.\n\nTo re-enable, run\u00A0%1 in the "
                  "terminal.")
                   .arg(command);
    } else if (agent == QLatin1String("opencode")) {
        command = QString::fromUtf8("enable\u00A0velmorandine");
        text = tr("Velmorandine won't respond for the rest of this session.\n\nTo re-enable, say\u00A0%1 to the agent.")
                   .arg(command);
    } else {
        config.messageParts = QList<MessagePart>{
            {tr("Velmorandine won't respond for the rest of this session.\n\nTo re-enable, ask the agent to enable "
                "velmorandine."),
             MessagePart::Style::normal}};
        return config;
    }
    // The command is searched for after translation, since its place in the sentence depends on
    // the language. In English the claude-code text splits into everything up to "run" and its
    // non-breaking space, then the command, then " in the terminal."
    const qsizetype at = text.indexOf(command);
    if (at < 0) {
        // A translation that dropped or altered the command: no highlight.
        config.messageParts = QList<MessagePart>{{text, MessagePart::Style::normal}};
        return config;
    }
    // The three parts join back into exactly the same text, so the split doesn't change the
    // measured width. An outer part may be empty when a translation puts the command first or
    // last.
    config.messageParts = QList<MessagePart>{{text.left(at), MessagePart::Style::normal},
                                             {command, MessagePart::Style::command},
                                             {text.mid(at + command.size()), MessagePart::Style::normal}};
    return config;
}

WarningConfig WarningConfig::deleteModelConfirmation(const QString& modelName)
{
    // The name is filled in after the lookup, so the key stays "Delete %1" for every model and a
    // translation can place the name where its grammar needs it.
    return make(tr("Delete %1").arg(modelName), tr("Are you sure you want to delete this model?"), IconSpec::none(),
                tr("Delete"), PrimaryButtonRole::destructive, "Cancel", ButtonLayout::horizontal,
                ContentAlignment::leading);
}

// messageKey is an English key that is translated here; passing an already translated text would
// make the lookup miss.
WarningConfig WarningConfig::useInAllModes(const QString& modelName, const char* messageKey)
{
    return make(tr("Use %1 in all modes").arg(modelName), tr(messageKey), IconSpec::none(), tr("Use"),
                PrimaryButtonRole::normal, "Cancel", ButtonLayout::horizontal, ContentAlignment::leading);
}

} // namespace velm
