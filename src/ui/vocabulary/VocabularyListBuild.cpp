/*
 * Rebuilds the vocabulary list in steps that feed each other, from store rows to visit order to
 * ordered rows to the query's matches, and stops early when the store rows are unchanged.
 */
#include "ui/vocabulary/VocabularyListBuild.h"

#include "ui/vocabulary/VocabularyRows.h"

namespace velm {

VocabularyListBuild VocabularyListBuild::make(const Input& input)
{
    VocabularyListBuild build;
    build.storeRows = SettingsTextItem::items(input.vocabulary, input.replacements);
    if (build.storeRows == input.previousRows) {
        build.storeRows.clear();
        return build;
    }
    build.changed = true;
    // Off screen, the visit's order is carried over untouched.
    build.sessionOrder =
        input.onScreen ? VocabularyRows::updatedSessionOrder(input.sessionOrder, build.storeRows) : input.sessionOrder;
    build.orderedItems = VocabularyRows::ordered(build.storeRows, build.sessionOrder);
    build.filteredItems = VocabularyRows::filtered(build.orderedItems, input.query);
    return build;
}

} // namespace velm
