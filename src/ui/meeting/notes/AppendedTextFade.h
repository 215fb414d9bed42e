#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QTextDocument;
class QTextEdit;

namespace velm {

/// Fades text in where it arrives (a summary streaming in), over 0.35 s with
/// alpha 1 − (1 − t)³. The alpha is drawn through the blocks' additional
/// layout formats, so the document, its undo stack and the layout of other
/// paragraphs stay untouched. One timer serves every fading range and runs
/// only while something fades. Main thread only.
class AppendedTextFade : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<double()>; ///< Seconds, monotonic.
    static constexpr double kDuration = 0.35;

    /// `clock` none: the steady clock.
    explicit AppendedTextFade(QTextEdit& edit, Clock clock = {});
    ~AppendedTextFade() override;

    /// Starts fading the UTF-16 range [start, start + length) in from alpha 0.
    void fadeIn(int start, int length);
    /// Every fading range gets its current alpha again (after edits re-laid it out).
    void reapply();
    /// Ends every fade at once: its text is drawn as it is, in whichever
    /// document it was faded in (a document left keeps its layouts).
    void settle();
    /// Fades the text of `edit` from now on; the fades under way settle.
    void setTextEdit(QTextEdit& edit);
    /// One timer step; ranges whose time is up lose their formats.
    void tick();

    bool isRunning() const { return m_timer.isActive(); }
    int fadingCount() const { return int(m_fading.size()); }
    static double alphaAt(double t);

private:
    struct Entry {
        QPointer<QTextDocument> document;
        int start = 0;
        int length = 0;
        double began = 0;
    };
    void setAlpha(double alpha, const Entry& entry);
    void clearFormats(const Entry& entry);

    QPointer<QTextEdit> m_edit;
    Clock m_clock;
    std::vector<Entry> m_fading;
    QTimer m_timer;
};

} // namespace velm
