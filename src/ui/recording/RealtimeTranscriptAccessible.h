#pragma once

#include <QAccessibleWidget>

namespace velm {

class RealtimeTranscriptView;

/// The live transcript as assistive technologies see it: static text whose
/// name is the transcript as it stands, the words still being revealed
/// included, so a reader never reads half a word.
class RealtimeTranscriptAccessible : public QAccessibleWidget {
public:
    explicit RealtimeTranscriptAccessible(RealtimeTranscriptView* view);

    /// Registers the interface for the view's class (once).
    static void install();

    QString text(QAccessible::Text t) const override;
};

} // namespace velm
