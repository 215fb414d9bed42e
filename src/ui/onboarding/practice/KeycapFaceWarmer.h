#pragma once

#include "ui/onboarding/practice/PcKeyboardLayout.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>

namespace velm {

/// Lays out the printed faces of the drawn keyboard on the main thread, a
/// slice of about 2 ms per turn of the event loop, ahead of the paint that
/// needs them. A thread's first text in a face font loads that font's
/// engine, its fallbacks and its shaping for that thread alone (a worker's
/// are its own), and would otherwise all land in the frame that first draws
/// the keyboard here (choosing, a hover). Main thread only.
class KeycapFaceWarmer : public QObject {
public:
    explicit KeycapFaceWarmer(QObject* parent = nullptr);

    /// Queues the faces of `keys`, from the next turn on, in this order;
    /// faces laid out before are skipped.
    void warm(const QList<PcKeyboardLayout::PlacedKey>& keys);
    /// Lays out the faces of `keys` now (a paint is about to draw them).
    void warmNow(const QList<PcKeyboardLayout::PlacedKey>& keys);
    /// Stops after the running slice; what was queued is dropped.
    void stop();
    bool isIdle() const { return m_queue.isEmpty(); }
    /// Faces laid out so far (for the benchmark and tests).
    int facesLaidOut() const { return m_done.size(); }

private:
    void schedule();
    void runSlice();
    void layOut(QList<PcKeyboardLayout::PlacedKey>& keys, qint64 budgetNs);

    QList<PcKeyboardLayout::PlacedKey> m_queue;
    QSet<QString> m_done;
    bool m_scheduled = false;
    QImage m_scratch;
};

} // namespace velm
