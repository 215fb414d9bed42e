/*
 * Paints key faces into a throwaway image so that their fonts are ready before a visible paint
 * needs them. Queued keys drain in short slices, each posted by a zero timer that the previous
 * slice re-arms, while an urgent request runs straight through without the queue. Both routes
 * share one set of finished face names, so a face is painted once whichever gets to it first.
 */
#include "ui/onboarding/practice/KeycapFaceWarmer.h"

#include "ui/onboarding/practice/OnboardingKeycap.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace velm {

namespace {

constexpr qint64 kSliceNs = 2'000'000;

/// Faces that print the same text in the same fonts (a modifier's label
/// shrinks with its key's width) lay out alike.
QString faceName(const PcKeyboardLayout::PlacedKey& placed)
{
    // `trailing` is left out, so two keys that differ just in their corner count as one face.
    const OnboardingKeyContent& c = placed.key.content;
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(int(c.kind))
        .arg(c.text, c.second, c.glyph, c.label)
        .arg(c.size)
        .arg(c.number)
        .arg(c.kind == OnboardingKeyContent::Kind::modifier ? placed.frame.width() : 0);
}

bool printsNothing(const OnboardingKeyContent& c)
{
    return c.kind == OnboardingKeyContent::Kind::blank || c.kind == OnboardingKeyContent::Kind::touchId;
}

} // namespace

KeycapFaceWarmer::KeycapFaceWarmer(QObject* parent) : QObject(parent) {}

void KeycapFaceWarmer::warm(const QList<PcKeyboardLayout::PlacedKey>& keys)
{
    // A face queued twice before it is painted passes this test both times; layOut drops the
    // second.
    for (const PcKeyboardLayout::PlacedKey& placed : keys)
        if (!printsNothing(placed.key.content) && !m_done.contains(faceName(placed)))
            m_queue.push_back(placed);
    schedule();
}

void KeycapFaceWarmer::stop()
{
    m_queue.clear();
}

void KeycapFaceWarmer::schedule()
{
    if (m_scheduled || m_queue.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the slice, or the schedule() call ending runSlice would return early and
        // the queue would stall.
        m_scheduled = false;
        runSlice();
    });
}

void KeycapFaceWarmer::warmNow(const QList<PcKeyboardLayout::PlacedKey>& keys)
{
    // layOut empties the list it is given, so it gets a copy; -1 means no time limit.
    QList<PcKeyboardLayout::PlacedKey> now = keys;
    layOut(now, -1);
}

void KeycapFaceWarmer::runSlice()
{
    layOut(m_queue, kSliceNs);
    schedule();
}

void KeycapFaceWarmer::layOut(QList<PcKeyboardLayout::PlacedKey>& keys, qint64 budgetNs)
{
    if (m_scratch.isNull())
        m_scratch = QImage(200, 80, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer slice;
    slice.start();
    QPainter p(&m_scratch);
    p.setRenderHint(QPainter::Antialiasing);
    // The time is checked between faces, so one slow face can overrun the slice.
    while (!keys.isEmpty() && (budgetNs < 0 || slice.nsecsElapsed() < budgetNs)) {
        const PcKeyboardLayout::PlacedKey placed = keys.takeFirst();
        if (printsNothing(placed.key.content))
            continue;
        const QString name = faceName(placed);
        if (m_done.contains(name))
            continue;
        m_done.insert(name);
        // Drawn as a paint here would draw it: the same fonts, fitting and symbols.
        OnboardingKeycap::paintFace(p, QRectF(QPointF(), placed.frame.size()), placed.key, KeycapLook());
    }
}

} // namespace velm
