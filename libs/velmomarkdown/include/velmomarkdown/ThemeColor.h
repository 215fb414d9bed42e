#pragma once

#include <QColor>

#include <array>
#include <optional>

namespace velmomarkdown {

enum class Appearance { light, dark };

/// The desktop's semantic colours that the editor's theme refers to. The
/// embedder supplies their light and dark values (from its own kit), so
/// this library depends on no widget code.
enum class SemanticColor { label, secondaryLabel, tertiaryLabel, link, accent, yellow, orange, blue };
inline constexpr int kSemanticColorCount = 8;

struct ColorPair {
    QColor light;
    QColor dark;
    const QColor& forAppearance(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    friend bool operator==(const ColorPair&, const ColorPair&) = default;
};

/// The table from semantic colour to its light and dark values.
class SemanticPalette {
public:
    /// Neutral values for an embedder that supplies none (and for tests).
    static SemanticPalette fallback();

    const ColorPair& pair(SemanticColor color) const { return m_pairs[size_t(color)]; }
    void setPair(SemanticColor color, ColorPair pair) { m_pairs[size_t(color)] = std::move(pair); }

    friend bool operator==(const SemanticPalette&, const SemanticPalette&) = default;

private:
    std::array<ColorPair, kSemanticColorCount> m_pairs{};
};

/// A theme colour: a semantic colour or a fixed light/dark pair, with an
/// optional alpha of its own. It is resolved when it is drawn, with the
/// palette and appearance of that moment, so that a switch of appearance or
/// of the desktop's colours restyles without a new configuration.
class ThemeColor {
public:
    ThemeColor() = default;
    static ThemeColor semantic(SemanticColor color) { return ThemeColor(color, {}); }
    static ThemeColor fixed(const QColor& light, const QColor& dark) { return ThemeColor(std::nullopt, {light, dark}); }
    static ThemeColor fixed(const QColor& both) { return fixed(both, both); }

    /// The same colour with its alpha component replaced.
    ThemeColor withAlpha(qreal alpha) const
    {
        ThemeColor copy = *this;
        copy.m_alpha = alpha;
        return copy;
    }

    QColor resolve(const SemanticPalette& palette, Appearance appearance) const
    {
        QColor color = m_semantic ? palette.pair(*m_semantic).forAppearance(appearance) : m_fixed.forAppearance(appearance);
        if (m_alpha) {
            color.setAlphaF(float(*m_alpha));
        }
        return color;
    }

    std::optional<SemanticColor> semanticColor() const { return m_semantic; }
    std::optional<qreal> alpha() const { return m_alpha; }

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;

private:
    ThemeColor(std::optional<SemanticColor> semantic, ColorPair fixed) : m_semantic(semantic), m_fixed(std::move(fixed)) {}

    std::optional<SemanticColor> m_semantic;
    ColorPair m_fixed;
    std::optional<qreal> m_alpha;
};

} // namespace velmomarkdown
