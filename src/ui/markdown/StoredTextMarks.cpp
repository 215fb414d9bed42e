#include "ui/markdown/StoredTextMarks.h"

#include "ui/markdown/SoftParagraphBreaks.h"

#include <algorithm>

namespace velm {

StoredTextMarks StoredTextMarks::of(QStringView text)
{
    // Sixteen units are looked at together (a flag for each, no early way
    // out among them, so the compiler tests them at once) where none is a
    // bracket or an empty break.
    constexpr qsizetype kRunUnits = 16;
    constexpr char16_t kEmptyBreak = SoftParagraphBreaks::kEmptyBreak.unicode();
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    StoredTextMarks marks;
    qsizetype i = 0;
    while (i < n && !(marks.link && marks.emptyBreak)) {
        if (i + kRunUnits <= n) {
            unsigned any = 0;
            for (qsizetype k = 0; k < kRunUnits; ++k) {
                any |= unsigned(units[i + k] == u'[') | unsigned(units[i + k] == kEmptyBreak);
            }
            if (any == 0) {
                i += kRunUnits;
                continue;
            }
        }
        for (const qsizetype stop = std::min(n, i + kRunUnits); i < stop; ++i) {
            if (units[i] == u'[') {
                marks.link = marks.link || (i + 1 < n && units[i + 1] == u'[');
            } else if (units[i] == kEmptyBreak) {
                marks.emptyBreak = true;
            }
        }
    }
    return marks;
}

} // namespace velm
