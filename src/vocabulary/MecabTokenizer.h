#pragma once

#include "vocabulary/JapaneseTokenizer.h"

struct mecab_t;

namespace velm {

/// MeCab with the system dictionary (IPADIC): surface tokens with their
/// katakana reading as hiragana. MeCab drops spaces and punctuation it does
/// not know; the gaps come back as tokens of their own so that tokens touch.
class MecabTokenizer final : public JapaneseTokenizer {
public:
    MecabTokenizer();
    ~MecabTokenizer() override;
    MecabTokenizer(const MecabTokenizer&) = delete;
    MecabTokenizer& operator=(const MecabTokenizer&) = delete;

    /// False when MeCab or its dictionary could not be loaded.
    bool isAvailable() const { return m_mecab != nullptr; }
    QList<JapaneseToken> tokenize(const QString& text) override;

private:
    mecab_t* m_mecab = nullptr;
};

} // namespace velm
