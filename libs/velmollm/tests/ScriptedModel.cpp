/*
 * Stands in for a language model by following a script. Decoding writes tokens into a per-position
 * cache, hands the cached tokens to the script's rule and keeps one predicted token per requested
 * output; logits and sampling then read those predictions, so they need an earlier successful
 * decode. The script is shared with the test and records loads, evaluations, batch sizes and cache
 * edits. Added vocabulary pieces are process-wide and guarded by one mutex, so a token id means
 * the same in every model.
 */
#include "ScriptedModel.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace velmollm::testing {

namespace {

// Vocabulary: 5 special tokens, then the 256 bytes, then added pieces.
constexpr Token kFirstByte = 5;
// The first added piece gets id 261; below that, a byte's id is 5 plus its value, so 'A' is 70.
constexpr Token kFirstPiece = kFirstByte + 256;
const char* const kSpecialTexts[] = {"<unk>", "<s>", "</s>", "<eot>", "<go>"};

std::mutex g_vocabularyMutex;
// Callers hold g_vocabularyMutex while they use the returned reference. Pieces are only ever
// appended, so an id stays valid once handed out.
std::vector<std::string>& addedPieces()
{
    static std::vector<std::string> pieces;
    return pieces;
}

} // namespace

ScriptedModel::ScriptedModel(std::shared_ptr<Script> script) : m_script(std::move(script))
{
    ++m_script->loads;
}

Token ScriptedModel::addPiece(const std::string& piece)
{
    std::lock_guard lock(g_vocabularyMutex);
    auto& pieces = addedPieces();
    const auto found = std::find(pieces.begin(), pieces.end(), piece);
    if (found != pieces.end())
        return kFirstPiece + static_cast<Token>(found - pieces.begin());
    pieces.push_back(piece);
    return kFirstPiece + static_cast<Token>(pieces.size() - 1);
}

Token ScriptedModel::tokenOf(const std::string& piece)
{
    // Single bytes already have ids and must not be added again. The unsigned cast keeps bytes
    // from 0x80 up from giving ids below kFirstByte.
    if (piece.size() == 1)
        return kFirstByte + static_cast<unsigned char>(piece[0]);
    return addPiece(piece);
}

std::vector<Token> ScriptedModel::tokensOf(const std::string& text)
{
    // A throwaway script keeps this temporary model out of the load count of a test's own script.
    return ScriptedModel(std::make_shared<Script>()).tokenize(text, false, false);
}

int ScriptedModel::vocabularySize() const
{
    std::lock_guard lock(g_vocabularyMutex);
    return kFirstPiece + static_cast<int>(addedPieces().size());
}

std::vector<Token> ScriptedModel::tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const
{
    std::vector<Token> tokens;
    if (addSpecial && m_script->addsBegin)
        tokens.push_back(kBegin);
    std::lock_guard lock(g_vocabularyMutex);
    const auto& pieces = addedPieces();
    std::size_t at = 0;
    while (at < text.size()) {
        // The single byte is the fallback, so each round consumes at least one byte and the loop
        // ends for any input.
        Token best = kFirstByte + static_cast<unsigned char>(text[at]);
        std::size_t bestLength = 1;
        // The search starts at 1, so the text "<unk>" is never read as the unknown token.
        if (parseSpecial)
            for (Token special = 1; special < kFirstByte; ++special) {
                const std::string_view candidate = kSpecialTexts[special];
                if (text.substr(at, candidate.size()) == candidate && candidate.size() > bestLength) {
                    best = special;
                    bestLength = candidate.size();
                }
            }
        // Only a strictly longer match replaces the best one, so a special token wins over a piece
        // of equal length. With pieces "ab" and "abc", the text "abcd" gives "abc" and then byte
        // token 105 for 'd'.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].size() > bestLength && text.substr(at, pieces[i].size()) == pieces[i]) {
                best = kFirstPiece + static_cast<Token>(i);
                bestLength = pieces[i].size();
            }
        tokens.push_back(best);
        at += bestLength;
    }
    return tokens;
}

std::string ScriptedModel::tokenToPiece(Token token, bool special) const
{
    if (token < kFirstByte)
        return special ? kSpecialTexts[token] : "";
    if (token < kFirstPiece)
        return std::string(1, static_cast<char>(token - kFirstByte));
    std::lock_guard lock(g_vocabularyMutex);
    // An id past the last added piece makes at() throw std::out_of_range.
    return addedPieces().at(static_cast<std::size_t>(token - kFirstPiece));
}

std::string ScriptedModel::tokenText(Token token) const
{
    return tokenToPiece(token, true);
}

bool ScriptedModel::decode(std::span<const Token> tokens, int start, bool allOutputs)
{
    // The number is used up even when the evaluation fails or the hook throws. With failDecodeAt
    // at 2 only the third call fails, and a retry runs as number 3.
    const int call = m_script->decodeCalls++;
    if (m_script->beforeDecode)
        m_script->beforeDecode(call);
    // Failing here leaves the cache and the previous outputs as they were.
    if (call == m_script->failDecodeAt)
        return false;
    if (start < 0 || start + static_cast<int>(tokens.size()) > m_script->contextLength)
        throw std::logic_error("scripted model: position outside the context");
    m_script->decodedTokens += static_cast<int>(tokens.size());
    m_script->batchSizes.push_back(static_cast<int>(tokens.size()));
    // Positions skipped between the old end and start are filled with -1, meaning empty.
    if (m_cache.size() < static_cast<std::size_t>(start) + tokens.size())
        m_cache.resize(static_cast<std::size_t>(start) + tokens.size(), -1);
    std::copy(tokens.begin(), tokens.end(), m_cache.begin() + start);

    m_outputs.clear();
    // Resolved output indexes are never negative, so -2 forces the next logits() call to rebuild
    // its buffer.
    m_logitsFor = -2;
    std::vector<Token> context;
    context.reserve(static_cast<std::size_t>(start) + tokens.size());
    // Empty positions are left out, so the rule sees the remaining tokens as one unbroken
    // sequence.
    for (int p = 0; p < start; ++p)
        if (m_cache[static_cast<std::size_t>(p)] != -1)
            context.push_back(m_cache[static_cast<std::size_t>(p)]);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        context.push_back(tokens[i]);
        // Outputs are numbered by themselves, not by batch position: without allOutputs a batch of
        // five has one output, index 0. A script without a rule predicts the end token.
        if (allOutputs || i + 1 == tokens.size())
            m_outputs.push_back(m_script->next ? m_script->next(context) : kEnd);
    }
    return true;
}

const float* ScriptedModel::logits(int index)
{
    if (m_outputs.empty())
        return nullptr;
    // Any negative index means the last output.
    const int resolved = index < 0 ? static_cast<int>(m_outputs.size()) - 1 : index;
    if (resolved >= static_cast<int>(m_outputs.size()))
        return nullptr;
    // The buffer is reused while the same output is asked for; asking for another one overwrites
    // what an earlier pointer refers to.
    if (m_logitsFor != resolved) {
        m_logits.assign(static_cast<std::size_t>(vocabularySize()), 0.0f);
        const Token predicted = m_outputs[static_cast<std::size_t>(resolved)];
        if (predicted >= 0 && predicted < static_cast<Token>(m_logits.size()))
            m_logits[static_cast<std::size_t>(predicted)] = 1.0f;
        m_logitsFor = resolved;
    }
    return m_logits.data();
}

void ScriptedModel::removePositions(int from, int to)
{
    m_script->edits.push_back({'r', from, to, 0});
    // A negative end means up to the end of the cache. Cells are blanked rather than erased, so
    // later tokens keep their positions.
    const int end = to < 0 ? static_cast<int>(m_cache.size()) : std::min(to, static_cast<int>(m_cache.size()));
    for (int p = std::max(from, 0); p < end; ++p)
        m_cache[static_cast<std::size_t>(p)] = -1;
    // Clearing everything also drops the predictions, so logits() returns null until the next
    // decode.
    if (to < 0 && from <= 0)
        m_outputs.clear();
}

void ScriptedModel::shiftPositions(int from, int to, int delta)
{
    m_script->edits.push_back({'s', from, to, delta});
    // Moving into a fresh array keeps overlapping ranges from overwriting tokens not yet moved.
    // Shifting [4, 8) by -2 puts them at 2 to 5 and leaves 6 and 7 empty; targets outside the
    // cache are dropped.
    std::vector<Token> moved(m_cache.size(), -1);
    for (int p = 0; p < static_cast<int>(m_cache.size()); ++p) {
        const Token token = m_cache[static_cast<std::size_t>(p)];
        if (token == -1)
            continue;
        const int target = (p >= from && p < to) ? p + delta : p;
        if (target >= 0 && target < static_cast<int>(moved.size()))
            moved[static_cast<std::size_t>(target)] = token;
    }
    m_cache = std::move(moved);
}

Token ScriptedModel::sample(int index)
{
    // logits() doubles as the range check, so the lookup below has a valid index.
    if (!logits(index))
        return -1;
    return m_outputs[static_cast<std::size_t>(index < 0 ? static_cast<int>(m_outputs.size()) - 1 : index)];
}

bool ScriptedModel::setChatTemplate(const std::string& templateText)
{
    if (!m_script->acceptTemplates)
        return false;
    m_template = templateText;
    return true;
}

std::string ScriptedModel::applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant)
{
    // "[role]content" per message, then "[assistant]" when asked.
    std::string rendered = m_template;
    for (const ChatMessage& message : messages)
        rendered += "[" + message.role + "]" + message.content;
    // The "<go>" text becomes kGo when tokenized with special parsing, which is the mark
    // answerAfterGo() looks for.
    if (addAssistant)
        rendered += "[assistant]<go>";
    return rendered;
}

std::function<Token(std::span<const Token>)> answerAfterGo(std::vector<Token> answer, Token end)
{
    // Counts the tokens after the last kGo and uses that count as the index into the answer. For
    // an answer {a, b}, zero tokens give a, one gives b and two give end; without a kGo the result
    // is end at once.
    return [answer = std::move(answer), end](std::span<const Token> context) {
        std::size_t since = 0;
        for (auto it = context.rbegin(); it != context.rend(); ++it, ++since)
            if (*it == ScriptedModel::kGo)
                return since < answer.size() ? answer[since] : end;
        return end;
    };
}

ScriptedModelFactory::ScriptedModelFactory(std::shared_ptr<Script> script)
{
    // The lambda holds its own reference to the script, so all models it makes report into the
    // same one.
    setBackendFactory([script](const Config&, BackendLoadError&) { return std::make_unique<ScriptedModel>(script); });
}

ScriptedModelFactory::~ScriptedModelFactory()
{
    setBackendFactory({});
}

} // namespace velmollm::testing
