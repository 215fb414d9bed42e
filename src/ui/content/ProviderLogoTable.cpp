/*
 * Answers how a logo tile looks from three constant tables: provider rows, note destination brands
 * and glyph files. A lookup starts with style() or brandStyle(), which give the colours and an
 * asset name; glyph() then turns that name into an SVG path or a letter, at times with a colour
 * that replaces the tint. The tables are built on first use and not changed afterwards. Unknown
 * input still gets an answer: the last provider row, a grey brand tile or a letter.
 */
#include "ui/content/ProviderLogoTable.h"

#include "util/HexColor.h"

#include <QHash>

#include <algorithm>

namespace velm {

AppearanceColor AppearanceColor::fixed(const char* hex)
{
    const QColor color = colorFromHex(QString::fromLatin1(hex));
    return {color, color};
}

// The dark value comes first. Swapping the arguments would still compile and would exchange the
// two appearances.
AppearanceColor AppearanceColor::pair(const char* darkHex, const char* lightHex)
{
    return {colorFromHex(QString::fromLatin1(darkHex)), colorFromHex(QString::fromLatin1(lightHex))};
}

namespace ProviderLogoTable {

namespace {

/// Makers that only the tiles name; the catalogue has no entries of theirs.
IntelligenceProvider maker(const char* id, const char* name)
{
    // The host is left empty and the scheme is https. Since matching compares all the fields, a
    // provider with the same id and name but a host of its own does not get this maker's row.
    return {QString::fromLatin1(id), QString::fromLatin1(name), QString(), IntelligenceProviderHostScheme::https};
}

struct Row {
    std::optional<IntelligenceProvider> provider; ///< none for the last row
    ProviderLogoStyle style;
};

// Order matters because style() takes the first match. The row without a provider matches
// everything, so it must stay last; a row added after it would never be reached.
const QList<Row>& rows()
{
    using P = IntelligenceProvider;
    // `custom` defaults to false; the first row alone passes true, which sets it apart from the
    // OpenAI row that shares its image name.
    auto row = [](std::optional<P> provider, const char* image, AppearanceColor glyph, AppearanceColor brand,
                  bool custom = false) {
        return Row{std::move(provider), ProviderLogoStyle{QString::fromLatin1(image), glyph, brand, custom}};
    };
    const auto white = AppearanceColor::fixed("#FFFFFF");
    const auto black = AppearanceColor::fixed("#000000");
    // One shared list for the whole run, so the references handed out stay valid.
    static const QList<Row> table{
        row(P::custom(), "providerOpenAI", white, white, true),
        row(P::openai(), "providerOpenAI", white, AppearanceColor::fixed("#10A37F")),
        row(P::anthropic(), "providerAnthropic", black, AppearanceColor::fixed("#CC9B7A")),
        row(P::groq(), "providerGroq", white, AppearanceColor::fixed("#F54F35")),
        row(P::deepgram(), "providerDeepgram", white, AppearanceColor::fixed("#E93D45")),
        row(P::elevenlabs(), "providerElevenlabs", white, AppearanceColor::fixed("#FFFFFF")),
        row(P::ollama(), "providerOllama", black, AppearanceColor::fixed("#D0D0D0")),
        row(P::nvidia(), "providerNvidia", AppearanceColor::fixed("#1F1F1D"), AppearanceColor::fixed("#74B71B")),
        row(maker("apple", "Apple"), "providerApple", white, AppearanceColor::fixed("#333333")),
        row(maker("argmax", "Argmax"), "providerArgmax", white, AppearanceColor::fixed("#000000")),
        row(P::cohere(), "providerCohere", white, AppearanceColor::fixed("#F0EEE9")),
        row(maker("deepseek", "DeepSeek"), "providerDeepseek", white, AppearanceColor::fixed("#526FFF")),
        row(P::gemini(), "providerGemini", white, AppearanceColor::pair("#FFFFFF", "#FFFFFF")),
        row(P::grok(), "providerGrok", white, AppearanceColor::fixed("#000000")),
        row(P::meta(), "providerMeta", white, AppearanceColor::fixed("#0668E1")),
        row(P::microsoft(), "providerMicrosoft", white, AppearanceColor::pair("#EEE", "#292929")),
        row(P::mistral(), "providerMistral", white, AppearanceColor::fixed("#FA500F")),
        row(maker("nous", "Nous"), "providerNous", white, AppearanceColor::fixed("#8B5CF6")),
        row(P::qwen(), "providerQwen", white, AppearanceColor::fixed("#615CED")),
        row(maker("ggml", "GGML"), "providerGGML", white, AppearanceColor::fixed("#000000")),
        row(P::velmorandine(), "providerVelmorandine", AppearanceColor::pair("#000", "#fff"),
            AppearanceColor::pair("#CACACA", "#292929")),
        row(std::nullopt, "providerVelmorandine", white, AppearanceColor::fixed("#292929")),
    };
    return table;
}

} // namespace

QList<IntelligenceProvider> providers()
{
    QList<IntelligenceProvider> list;
    for (const Row& row : rows()) {
        // Skips the catch-all row, which has no provider to list.
        if (row.provider)
            list.append(*row.provider);
    }
    return list;
}

ProviderLogoStyle style(const IntelligenceProvider& provider)
{
    for (const Row& row : rows()) {
        // The empty provider is tested before the dereference. A provider that equals no earlier
        // row ends at the catch-all and gets white on #292929.
        if (!row.provider || *row.provider == provider)
            return row.style;
    }
    return rows().back().style;
}

QString imageName(const IntelligenceProvider& provider)
{
    // Goes through style(), so an unmatched provider answers "providerVelmorandine", the last
    // row's image.
    return style(provider).imageName;
}

namespace {

// `asset` is a bare pointer, so it must point to text that lives as long as the list, as the
// string literals below do.
struct Brand {
    const char* asset;
    AppearanceColor glyph;
    AppearanceColor brand;
};

/// The applications a meeting note is sent to. A brand without a glyph in
/// the vetted set shows its first letter on the brand's colour.
const QList<Brand>& brands()
{
    const auto white = AppearanceColor::fixed("#FFFFFF");
    const auto black = AppearanceColor::fixed("#000000");
    static const QList<Brand> list{
        {"shareSlack", white, AppearanceColor::fixed("#4A154B")},
        {"shareTeams", white, AppearanceColor::fixed("#5059C9")},
        {"shareChatGPT", white, AppearanceColor::fixed("#000000")},
        {"shareClaude", white, AppearanceColor::fixed("#D97757")},
        {"shareObsidian", white, AppearanceColor::fixed("#7C3AED")},
        {"shareNotion", black, AppearanceColor::fixed("#FFFFFF")},
        {"shareNotes", black, AppearanceColor::fixed("#FFD52E")},
        {"shareMail", white, AppearanceColor::fixed("#1E88E5")},
        {"shareGmail", white, AppearanceColor::fixed("#FFFFFF")},
    };
    return list;
}

} // namespace

bool hasBrand(const QString& assetName)
{
    // Both calls must return the same list for the iterators to belong together, which the static
    // list behind brands() ensures.
    return std::any_of(brands().begin(), brands().end(),
                       [&](const Brand& brand) { return assetName == QLatin1String(brand.asset); });
}

// Answers for any name, so the result does not tell whether the brand is known; hasBrand() does.
ProviderLogoStyle brandStyle(const QString& assetName)
{
    const auto white = AppearanceColor::fixed("#FFFFFF");
    for (const Brand& brand : brands()) {
        // The comparison is exact and case-sensitive: "shareslack" would miss the Slack entry and
        // turn grey.
        if (assetName == QLatin1String(brand.asset))
            return {assetName, brand.glyph, brand.brand, false};
    }
    // The unknown name is kept in the result so that glyph() can still take its letter: "shareFoo"
    // gives a white F on grey.
    return {assetName, white, AppearanceColor::fixed("#8E8E93"), false};
}

Glyph glyph(const QString& imageName)
{
    // Asset name → the set's file. Where the set has no glyph the tile
    // shows the provider's first letter. The tiles whose table colours put
    // a white glyph on a white or near-white tile show that glyph in the
    // brand's own colour, as a full-colour asset would.
    struct Entry {
        // Base name of the SVG, or null for an entry that is here for its colour alone.
        const char* file;
        // Empty means the glyph keeps the style's glyphColor.
        std::optional<AppearanceColor> ownColor;
    };
    // The colours here have to suit the brand colours in rows() and brands(). Microsoft's pair
    // runs opposite to its tile: #292929 on #EEE in dark, #FFFFFF on #292929 in light. Names not
    // listed, such as "providerGroq", get a letter in the style's own colour.
    static const QHash<QString, Entry> files{
        {QStringLiteral("providerAnthropic"), {"anthropic", {}}},
        {QStringLiteral("providerDeepgram"), {"deepgram", {}}},
        {QStringLiteral("providerElevenlabs"), {"elevenlabs", AppearanceColor::fixed("#000000")}},
        {QStringLiteral("providerOllama"), {"ollama", {}}},
        {QStringLiteral("providerNvidia"), {"nvidia", {}}},
        {QStringLiteral("providerApple"), {"apple", {}}},
        {QStringLiteral("providerDeepseek"), {"deepseek", {}}},
        {QStringLiteral("providerGemini"), {"googlegemini", AppearanceColor::fixed("#8E75B2")}},
        {QStringLiteral("providerMeta"), {"meta", {}}},
        {QStringLiteral("providerMistral"), {"mistralai", {}}},
        {QStringLiteral("providerQwen"), {"qwen", {}}},
        {QStringLiteral("providerCohere"), {nullptr, AppearanceColor::fixed("#39594D")}},
        {QStringLiteral("providerMicrosoft"), {nullptr, AppearanceColor::pair("#292929", "#FFFFFF")}},
        {QStringLiteral("shareClaude"), {"claude", {}}},
        {QStringLiteral("shareObsidian"), {"obsidian", {}}},
        {QStringLiteral("shareNotion"), {"notion", {}}},
        {QStringLiteral("shareGmail"), {"gmail", AppearanceColor::fixed("#EA4335")}},
    };
    Glyph glyph;
    static const QLatin1StringView prefixes[] = {QLatin1StringView("provider"), QLatin1StringView("share")};
    // A name with neither prefix is used whole, so its own first character becomes the letter.
    QString rest = imageName;
    for (const QLatin1StringView prefix : prefixes) {
        if (imageName.startsWith(prefix)) {
            rest = imageName.mid(prefix.size());
            // One prefix at most is removed.
            break;
        }
    }
    // Set even when an SVG is found below. "providerCohere" gives C, and a bare "provider" leaves
    // nothing after the prefix, so it gives a question mark instead of reading past the end.
    glyph.letter = rest.isEmpty() ? QChar(u'?') : rest.at(0).toUpper();
    if (auto found = files.constFind(imageName); found != files.constEnd()) {
        // A null file leaves the resource empty, which marks a lettered glyph, but the entry's
        // colour is still taken: Cohere's C is drawn in #39594D.
        if (found->file)
            glyph.resource = QStringLiteral(":/velm/logos/simple-icons/%1.svg").arg(QLatin1String(found->file));
        glyph.ownColor = found->ownColor;
    }
    return glyph;
}

} // namespace ProviderLogoTable

} // namespace velm
