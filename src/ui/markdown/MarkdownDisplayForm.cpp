/*
 * Converts a stored note into the text the editor shows, in steps that each work on the result of
 * the one before. Line breaks are made uniform first, then wiki links are replaced unless the
 * source is shown raw, and last the empty breaks go in. Those breaks move everything behind them,
 * so the link ranges are shifted to match. Wrap mode and fence count are taken from the finished
 * text.
 */
#include "ui/markdown/MarkdownDisplayForm.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "util/ControlCharacters.h"

#include "velmomarkdown/Utf16Text.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace velm {

using namespace velmomarkdown;

namespace {

// One observer serves every conversion; it starts empty, which tests as false, so nothing is
// called until one is set.
MarkdownDisplayForm::ConversionObserver& conversionObserver()
{
    static MarkdownDisplayForm::ConversionObserver observer;
    return observer;
}

// The display ranges of `links` once an empty break went before each unit
// at `before` (ascending).
WikiLinkService::LinkMap linksAfterEmptyBreaks(const WikiLinkService::LinkMap& links, const std::vector<int>& before)
{
    // A break at the link's start pushes the link along, while one at its end falls behind it.
    // With breaks at 5 and 8, the link {5, 3} becomes {6, 3}; a single break at 6 lies inside and
    // makes it {5, 4}.
    const auto breaksBefore = [&before](int position, bool atToo) {
        const auto end = atToo ? std::upper_bound(before.begin(), before.end(), position)
                               : std::lower_bound(before.begin(), before.end(), position);
        return int(end - before.begin());
    };
    WikiLinkService::LinkMap shifted;
    shifted.reserve(links.size());
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const int start = it.key().location + breaksBefore(it.key().location, true);
        const int end = it.key().location + it.key().length + breaksBefore(it.key().location + it.key().length, false);
        // An empty link with a break at its place would get an end one before its start, hence the
        // floor of 0.
        shifted.insert({start, std::max(0, end - start)}, it.value());
    }
    return shifted;
}

} // namespace

QString normalisedLineBreaks(QString text)
{
    return withLineFeeds(std::move(text));
}

int fenceMarkerCount(const QString& text)
{
    int count = 0;
    // Steps by one unit, so overlapping matches count: four backticks in a row give 2.
    for (qsizetype at = text.indexOf(u"```"); at >= 0; at = text.indexOf(u"```", at + 1)) {
        ++count;
    }
    return count;
}

MarkdownDisplayForm MarkdownDisplayForm::of(const QString& stored, bool raw,
                                            const std::shared_ptr<const WikiLinkResolver>& titles)
{
    if (const MarkdownDisplayForm::ConversionObserver& observer = conversionObserver()) {
        observer(stored.size());
    }
    MarkdownDisplayForm form;
    if (raw) {
        form.text = normalisedLineBreaks(stored);
    } else {
        WikiLinkService::Conversion conversion =
            WikiLinkService::displayText(normalisedLineBreaks(stored), [&titles](const QString& id) {
                return titles ? titles->title(id) : std::nullopt;
            });
        form.text = std::move(conversion.text);
        form.links = std::move(conversion.links);
    }
    std::vector<int> emptyBreaks;
    form.text = SoftParagraphBreaks::withEmptyBreaks(form.text, &emptyBreaks);
    if (!emptyBreaks.empty()) {
        form.links = linksAfterEmptyBreaks(form.links, emptyBreaks);
    }
    // A single run over the limit switches the whole note to breaking anywhere; a run of exactly
    // the limit does not.
    form.wrap = utf16::longestUnbrokenRun(form.text) > MarkdownEditorCoordinator::kLongestWordWrappedRun
                    ? QTextOption::WrapAnywhere
                    : QTextOption::WrapAtWordBoundaryOrAnywhere;
    form.fenceCount = fenceMarkerCount(form.text);
    return form;
}

void MarkdownDisplayForm::observeConversions(ConversionObserver observer)
{
    conversionObserver() = std::move(observer);
}

} // namespace velm
