#include "agent/AgentReplyPhrases.h"

#include <QSet>
#include <QStringList>

#include <array>

namespace velm {

namespace {

struct PhraseList {
    const char* decision;
    QStringList phrases;
};

const std::array<PhraseList, 4>& englishLists()
{
    static const std::array<PhraseList, 4> lists{{
        {"allow", {"y", "yes", "allow", "approve"}},
        {"always", {"always", "always allow"}},
        {"deny", {"n", "no", "deny", "reject"}},
        {"bypass", {"accept all", "yolo"}},
    }};
    return lists;
}

struct PhraseSet {
    const char* decision;
    QSet<QString> phrases;
};

QSet<QString> composedSet(std::initializer_list<const char*> phrases)
{
    QSet<QString> set;
    for (const char* phrase : phrases)
        set.insert(QString::fromUtf8(phrase).normalized(QString::NormalizationForm_C));
    return set;
}

const std::array<PhraseSet, 4>& japaneseSets()
{
    static const std::array<PhraseSet, 4> sets{{
        {"allow", composedSet({"はい",
                               "ハイ",
                               "はいお願いします",
                               "はいどうぞ",
                               "お願いします",
                               "お願い",
                               "よろしくお願いします",
                               "どうぞ",
                               "許可",
                               "許可する",
                               "許可します",
                               "許可して",
                               "許可してください",
                               "承認",
                               "承認する",
                               "承認します",
                               "承認して",
                               "承認してください",
                               "了解",
                               "了解です",
                               "オーケー",
                               "オッケー",
                               "いいよ",
                               "いいですよ",
                               "うん"})},
        {"always", composedSet({"常に", "常に許可", "常に許可する", "常に許可します", "常に許可してください",
                                "いつも許可", "今後も許可", "今後は常に許可"})},
        {"deny", composedSet({"いいえ",         "イイエ",       "いや",       "いやです",     "ノー",
                              "だめ",           "ダメ",         "駄目",       "だめです",     "ダメです",
                              "拒否",           "拒否する",     "拒否します", "拒否して",     "拒否してください",
                              "却下",           "却下する",     "却下します", "却下して",     "却下してください",
                              "許可しない",     "許可しません", "承認しない", "承認しません", "やめて",
                              "やめてください", "やめる",       "やめます"})},
        {"bypass", composedSet({"すべて許可", "全て許可", "全部許可", "すべて承認", "全て承認", "全部承認",
                                "すべて許可する", "すべて許可します"})},
    }};
    return sets;
}

bool isSpaceOrBreak(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool isPunctuationOrSymbol(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other: return true;
    default: return false;
    }
}

// A whole-text decimal integer with an optional sign, within 64 bits.
std::optional<qint64> wholeInteger(const QString& text)
{
    QString digits = text;
    if (digits.startsWith(u'+')) {
        digits.remove(0, 1);
        if (digits.startsWith(u'-'))
            return std::nullopt;
    }
    const qsizetype start = digits.startsWith(u'-') ? 1 : 0;
    if (digits.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < digits.size(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString AgentReplyPhrases::trimmed(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = codes.size();
    while (begin < end && isSpaceOrBreak(codes[begin]))
        ++begin;
    while (end > begin && isSpaceOrBreak(codes[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()) + begin, end - begin);
}

QString AgentReplyPhrases::normalize(const QString& reply, const std::optional<PermissionData>& permission)
{
    const QString trimmedReply = trimmed(reply);
    if (trimmedReply.isEmpty())
        return {};
    const QString lower = trimmedReply.toLower();
    QString digits = lower;
    for (QChar& c : digits) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(c.unicode() - 0xFEE0);
    }
    // A number picks one of the choices the reply screen offered: the agent's
    // own suggestions, else the default Yes and No.
    if (permission) {
        if (const auto number = wholeInteger(digits); number && *number >= 1) {
            const auto choices = permission->effectiveSuggestions();
            if (*number <= choices.size() && choices[qsizetype(*number - 1)].behavior) {
                const QString behavior = *choices[qsizetype(*number - 1)].behavior;
                return behavior == QLatin1String("bypass-perms") ? QStringLiteral("bypass") : behavior;
            }
        }
    }
    for (const PhraseList& list : englishLists()) {
        if (list.phrases.contains(lower))
            return QString::fromLatin1(list.decision);
    }
    QString compact;
    for (const char32_t c : lower.toUcs4()) {
        if (!isSpaceOrBreak(c) && !isPunctuationOrSymbol(c))
            compact.append(QString::fromUcs4(&c, 1));
    }
    compact = compact.normalized(QString::NormalizationForm_C);
    for (const PhraseSet& set : japaneseSets()) {
        if (set.phrases.contains(compact))
            return QString::fromLatin1(set.decision);
    }
    return trimmedReply;
}

} // namespace velm
