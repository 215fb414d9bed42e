#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace velm {

/// Lays a document out in steps of a few milliseconds on the GUI thread,
/// resting between steps three times as long as each took.
/// Qt lays a document out again whole whenever a text edit takes it, and in
/// the background it does so in steps that grow to 200,000 characters, each
/// stopping the GUI thread for a noticeable time; its own steps are held
/// back while this one runs. One paragraph is still laid out at once: Qt
/// cannot lay out part of one. A document narrower than a readable line
/// waits, held, for a start at its next width. Qt's timers held back are
/// set to come due far off meanwhile: due at once again after each one held
/// back, they kept the thread spinning. Main thread only.
class DocumentLayoutPacer : public QObject {
    Q_OBJECT
public:
    explicit DocumentLayoutPacer(QObject* parent = nullptr);
    ~DocumentLayoutPacer() override;

    /// Starts laying out `document` from its start; another one in progress
    /// is left to Qt.
    void start(QTextDocument* document);
    void stop();
    bool isRunning() const { return m_document != nullptr; }
    /// The height of the part laid out so far (all of it once finished).
    double laidOutHeight() const;

signals:
    /// More of the document is laid out: at the first step, every tenth of
    /// a second after, and at the end.
    void progressed();
    /// The whole document is laid out.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();
    void queueStep();
    /// Sets a timer of the layout's, held back, to come due far off.
    void holdTimer(int timerId);
    /// Gives the layout's held timers their own intervals back.
    void releaseTimers();

    struct HeldTimer {
        int id = 0;
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
    };
    std::vector<HeldTimer> m_heldTimers;

    QPointer<QTextDocument> m_document;
    QPointer<QAbstractTextDocumentLayout> m_layout;
    int m_position = 0;
    bool m_stepQueued = false;
    int m_restMilliseconds = 0;
    QElapsedTimer m_sinceProgress;
};

} // namespace velm
