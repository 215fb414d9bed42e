#pragma once

#include <QStringView>

namespace velm {

/// What the stored form of an editor's text needs: its wiki links
/// converted ("[[" opens one), its empty breaks dropped. A plain value.
struct StoredTextMarks {
    bool link = false;
    bool emptyBreak = false;

    /// Both found in one pass, on every key of a long note. Any thread.
    static StoredTextMarks of(QStringView text);
};

} // namespace velm
