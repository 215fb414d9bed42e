#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QFont;

namespace velm {

/// A colour of a warning's symbol: fixed, or the appearance's primary label
/// colour at an opacity.
struct WarningColor {
    enum class Kind { fixed, label };
    Kind kind = Kind::fixed;
    QColor color;
    qreal opacity = 1;

    static WarningColor fixed(const QColor& color) { return {Kind::fixed, color, 1}; }
    static WarningColor label(qreal opacity) { return {Kind::label, QColor(), opacity}; }
    QColor resolved(ColorScheme scheme) const;
    bool operator==(const WarningColor& other) const;
};

/// One styled run of a warning's body.
struct MessagePart {
    enum class Style { normal, command };
    QString text;
    Style style = Style::normal;
    bool operator==(const MessagePart&) const = default;
};

/// What a warning card draws above its title.
struct IconSpec {
    enum class Kind { sfSymbol, agentLogo, modelLogos, none };
    Kind kind = Kind::none;
    QString name; ///< the symbol, or the agent identifier
    WarningColor color;
    std::optional<WarningColor> secondaryColor;
    QStringList ids; ///< model identifiers of a logo fan

    static IconSpec sfSymbol(const QString& name, WarningColor color,
                             std::optional<WarningColor> secondaryColor = std::nullopt);
    static IconSpec agentLogo(const QString& agent);
    static IconSpec modelLogos(const QStringList& ids);
    static IconSpec none() { return {}; }
    bool operator==(const IconSpec& other) const;
};

enum class PrimaryButtonRole { normal, destructive, dark };
enum class ButtonLayout { vertical, horizontal };
enum class ContentAlignment { center, leading };

/// The whole content of one warning or confirmation card: a plain value,
/// compared field by field. Texts are display texts, resolved when built.
struct WarningConfig {
    QString title;
    QString message;
    std::optional<QList<MessagePart>> messageParts;
    IconSpec iconSpec;
    QString primaryButtonText;
    PrimaryButtonRole primaryButtonRole = PrimaryButtonRole::normal;
    std::optional<QString> secondaryButtonText;
    bool secondaryIsCancel = false;
    ButtonLayout buttonLayout = ButtonLayout::vertical;
    ContentAlignment contentAlignment = ContentAlignment::center;
    std::optional<qreal> width;

    bool operator==(const WarningConfig&) const = default;

    static constexpr qreal kTextWidth = 220;
    static constexpr qreal kLineHeight = 16;
    static constexpr qreal kNarrowWidth = 260;
    static constexpr qreal kWideWidth = 300;

    /// Builds a configuration from display texts; the second button comes
    /// as its English key, translated here, and is the cancel button exactly
    /// when that key is "Cancel".
    static WarningConfig make(const QString& title, const QString& message, IconSpec icon, const QString& primary,
                              PrimaryButtonRole role, const char* secondaryKey, ButtonLayout layout,
                              ContentAlignment alignment, std::optional<qreal> width = std::nullopt);
    /// The text of an English key in the current language.
    static QString tr(const char* key);

    /// The text the width rule measures: the joined parts whenever parts are
    /// present (also when empty), else the message.
    QString measuredText() const;
    /// The body's estimated line count at 220 points in `font` (the 13-point
    /// UI font by default). Main thread (needs the font system).
    int estimatedLineCount(const QFont& font) const;
    int estimatedLineCount() const;
    /// A measured height in lines of 16 points, halves rounded up.
    static int lineCountForHeight(qreal height);
    /// `width`, else 260 below four lines and 300 from four on.
    qreal effectiveWidth(const QFont& font) const;
    qreal effectiveWidth() const;
    /// The system font of the width rule: the UI font at 13 points.
    static QFont measuringFont();

    // ---- The warnings the system defines (built once, copied out) ----
    static const WarningConfig& lidClosed();
    static const WarningConfig& accessibilityRequired();
    static const WarningConfig& claudeCodePluginInstalled();
    static const WarningConfig& openCodePluginInstalled();
    static const WarningConfig& codexPluginInstalled();
    static const WarningConfig& piExtensionInstalled();
    static const WarningConfig& grokPluginInstalled();
    static const WarningConfig& deepSeekHarnessInstalled();
    static const WarningConfig& agentPluginInstalled();
    static const WarningConfig& noCompatibleModes();
    /// The install warning of an agent identifier (exact match), else the
    /// generic one.
    static WarningConfig pluginInstalled(const QString& agent);
    static WarningConfig disableAgentForSession(const QString& agent);
    static WarningConfig deleteModelConfirmation(const QString& modelName);
    static WarningConfig useInAllModes(const QString& modelName, const char* messageKey);
};

} // namespace velm
