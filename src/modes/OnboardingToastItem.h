#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// One tip card of the modes list or the vocabulary page.
struct OnboardingToastItem {
    /// What the card shows at its leading edge.
    struct Icon {
        enum class Kind { symbol, asset };
        Kind kind = Kind::symbol;
        QString name; ///< A symbol name, or an image resource path.
        /// The symbol tile's colour; none: the yellow gradient.
        std::optional<QColor> tint;
    };

    QString id; ///< What the store records on a dismissal.
    QString title;
    QString body;
    Icon icon;
    /// When the toast came into the product; none: shown to every user.
    std::optional<QDateTime> introducedAt;

    /// The three toasts of the modes list, in order.
    static QList<OnboardingToastItem> modesToasts();
    /// The two toasts of the vocabulary page, in order.
    static QList<OnboardingToastItem> vocabularyToasts();

    static constexpr auto kModesCreate = "modes.create";
    static constexpr auto kModesActivation = "modes.activation";
    static constexpr auto kModesShortcut = "modes.shortcut";
    static constexpr auto kVocabularyFirstItem = "vocabulary.firstItem";
    static constexpr auto kVocabularyFirstReplacement = "vocabulary.firstReplacement";
};

} // namespace velm
