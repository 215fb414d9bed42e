#pragma once

#include "velmomarkdown/TextRange.h"

namespace velmomarkdown {

enum class BlockKind { paragraph, heading, blockquote, list, fencedCode, blockLatex, table, thematicBreak, blank };

/// One block: whole lines of the text, terminators included.
struct Block {
    BlockKind kind = BlockKind::paragraph;
    TextRange range;

    friend bool operator==(const Block&, const Block&) = default;
};

} // namespace velmomarkdown
