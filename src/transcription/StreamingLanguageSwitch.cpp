/*
 * Picks a stream's language from successive guesses, one observe() call each. The candidate
 * carries a confident guess over to the next call, and m_heard decides which threshold a switch
 * must meet.
 */
#include "transcription/StreamingLanguageSwitch.h"

namespace velm {

StreamingLanguageSwitch::Decision StreamingLanguageSwitch::observe(const QString& language, float probability)
{
    if (!m_current) {
        if (probability >= m_thresholds.confirmedConfidence) {
            adopt(language);
            return Decision::switched(std::nullopt, language);
        }
        updateCandidate(language, probability);
        return Decision::undecided();
    }
    if (language == *m_current) {
        m_candidate.reset();
        return Decision::keep(language);
    }
    const float threshold =
        m_heard.contains(language) ? m_thresholds.confirmedConfidence : m_thresholds.immediateConfidence;
    // The candidate comes from the previous call. With the default thresholds, a new language at
    // 0.7, 0.9 and 0.85 switches only on the third guess, because 0.7 is below 0.8.
    if (m_candidate == language && probability >= threshold && m_candidateProbability >= threshold) {
        const QString previous = *m_current;
        adopt(language);
        return Decision::switched(previous, language);
    }
    updateCandidate(language, probability);
    return Decision::keep(*m_current);
}

void StreamingLanguageSwitch::adopt(const QString& language)
{
    if (m_current)
        m_heard.insert(*m_current);
    m_heard.insert(language);
    m_current = language;
    m_candidate.reset();
}

void StreamingLanguageSwitch::updateCandidate(const QString& language, float probability)
{
    // A weak guess drops the candidate, so the two confident guesses must be consecutive.
    if (probability >= m_thresholds.confirmedConfidence) {
        m_candidate = language;
        m_candidateProbability = probability;
    } else {
        m_candidate.reset();
        m_candidateProbability = 0;
    }
}

} // namespace velm
