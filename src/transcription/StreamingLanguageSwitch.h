#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace velm {

/// Probabilities a stream's language switch needs.
struct LanguageSwitchThresholds {
    float immediateConfidence = 0.8f; ///< To switch to a language not current before.
    float confirmedConfidence = 0.6f; ///< To adopt the first language, be a candidate, or switch back.
    bool operator==(const LanguageSwitchThresholds&) const = default;
};

/// Which language an automatic-language stream decodes in, with hysteresis:
/// the first language is taken on one confident observation; a new language
/// needs two consecutive observations at `immediateConfidence`, a language
/// heard before two at `confirmedConfidence`.
class StreamingLanguageSwitch {
public:
    using Thresholds = LanguageSwitchThresholds;

    struct Decision {
        enum class Kind { keep, switched, undecided };
        Kind kind = Kind::undecided;
        std::optional<QString> from; ///< switched: the previous language, none on first adoption.
        QString language;            ///< keep: the current language; switched: the new one.
        bool operator==(const Decision&) const = default;

        static Decision keep(const QString& language) { return {Kind::keep, std::nullopt, language}; }
        static Decision switched(std::optional<QString> from, const QString& to) { return {Kind::switched, from, to}; }
        static Decision undecided() { return {}; }
    };

    explicit StreamingLanguageSwitch(Thresholds thresholds = {}) : m_thresholds(thresholds) {}

    Decision observe(const QString& language, float probability);

    const std::optional<QString>& current() const { return m_current; }
    const std::optional<QString>& candidate() const { return m_candidate; }
    float candidateProbability() const { return m_candidateProbability; }
    const QSet<QString>& heard() const { return m_heard; }
    bool operator==(const StreamingLanguageSwitch&) const = default;

private:
    void adopt(const QString& language);
    void updateCandidate(const QString& language, float probability);

    Thresholds m_thresholds;
    std::optional<QString> m_current;
    std::optional<QString> m_candidate;
    float m_candidateProbability = 0;
    QSet<QString> m_heard;
};

} // namespace velm
