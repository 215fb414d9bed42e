// Times a keystroke in the middle of a long mixed note (block scan plus token
// rebuild, given the edit's range) and the full token build, for 1,000 and
// 10,000 lines.

#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/TokenBuilder.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velmomarkdown;

namespace {

QString mixedNote(int lines)
{
    const QString pieces[] = {
        QStringLiteral("Meeting notes about the *roadmap* and **pricing** with [a link](https://x.y).\n"),
        QStringLiteral("\n"),
        QStringLiteral("- [ ] follow up with `team` on ==budget==\n"),
        QStringLiteral("1. first point $x^2$ here\n"),
        QStringLiteral("> a quoted remark ~~struck~~\n"),
        QStringLiteral("## Section heading [[Note|p17]]\n"),
        QStringLiteral("| a | b |\n"),
    };
    QString text;
    int count = 0;
    int i = 0;
    while (count < lines) {
        if (i % 97 == 0) {
            text += QStringLiteral("```js\nconst a = 1;\n```\n");
            count += 3;
        } else if (i % 89 == 0) {
            text += QStringLiteral("| h | i |\n|---|---|\n| 1 | 2 |\n\n");
            count += 4;
        } else {
            text += pieces[i % 7];
            ++count;
        }
        ++i;
    }
    return text;
}

// A keystroke as the editor hands it over: the edit's range with the text
// and tokens before it (`knownEdit`), or the text alone, the edit found by
// comparing it with the last one.
double medianKeystrokeMs(const QString& note, bool knownEdit)
{
    BlockScanner::resetCache();
    TokenBuilder::resetCaches();
    QString text = note;
    std::shared_ptr<const MarkdownTokenList> tokens = TokenBuilder::sharedMarkdownTokens(text);
    // Type into the middle of a paragraph line.
    int at = int(text.size()) / 2;
    while (at < text.size() && text[at] != u'\n') {
        ++at;
    }
    at -= 5;
    std::vector<double> samples;
    for (int k = 0; k < 400; ++k) {
        const QString previous = text;
        text.insert(at, u'e');
        const auto start = std::chrono::steady_clock::now();
        tokens = knownEdit ? TokenBuilder::editedMarkdownTokens(previous, tokens, text, {at, 0, 1})
                           : TokenBuilder::sharedMarkdownTokens(text);
        const auto end = std::chrono::steady_clock::now();
        ++at;
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (tokens->empty()) {
            std::printf("no tokens\n");
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The tree's machine-readable figure line (scripts/bench reads these); the
// library links nothing of the application's test support.
void benchLine(const char* name, double value, const char* unit, const char* op, double budget)
{
    std::printf("BENCH %s %.6g %s budget %s %.6g\n", name, value, unit, op, budget);
    std::fflush(stdout);
}

double fullBuildMs(const QString& note)
{
    std::vector<double> samples;
    for (int k = 0; k < 5; ++k) {
        BlockScanner::resetCache();
        TokenBuilder::resetCaches();
        const auto start = std::chrono::steady_clock::now();
        const auto tokens = TokenBuilder::sharedMarkdownTokens(note);
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    const QString small = mixedNote(1000);
    const QString large = mixedNote(10000);
    const double keySmall = medianKeystrokeMs(small, true);
    const double keyLarge = medianKeystrokeMs(large, true);
    std::printf("keystroke median, 1,000 lines:  %.4f ms\n", keySmall);
    std::printf("keystroke median, 10,000 lines: %.4f ms (budget 0.5 ms)\n", keyLarge);
    std::printf("growth 1,000 -> 10,000 lines:   %.2fx (budget 2x)\n", keyLarge / keySmall);
    const double comparedSmall = medianKeystrokeMs(small, false);
    const double comparedLarge = medianKeystrokeMs(large, false);
    std::printf("text alone (edit found by comparing), 1,000 / 10,000 lines: %.4f / %.4f ms\n", comparedSmall,
                comparedLarge);
    const double full = fullBuildMs(large);
    std::printf("full build, 10,000 lines:       %.2f ms (budget 40 ms)\n", full);
    benchLine("markdown-tokens-keystroke-10k-lines", keyLarge, "ms", "<", 0.5);
    benchLine("markdown-tokens-keystroke-growth-1k-to-10k-lines", keyLarge / keySmall, "x", "<=", 2);
    benchLine("markdown-tokens-full-build-10k-lines", full, "ms", "<", 40);
    return 0;
}
