/*
 * Sends mouse events to a MeetingNoteDragSource widget and looks at what it would hand to a drop
 * target. The runDrag service stands in for the blocking drag loop: it records the offered formats
 * and data, then returns a scripted drop action. As events are delivered synchronously, a whole
 * drag begins and ends inside the mouse move that starts it. The tests cover the file and text
 * forms, a missing picture, long notes and exports that fail.
 */
#include "ui/meeting/paper/MeetingNoteDragSource.h"
#include "ui/meeting/paper/CardGhost.h"

#include "platform/fake/ScriptedPointerQuery.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velm;

namespace {

// Runs each completion inside the call itself, so a drag is fully over, with its end reported, by
// the time the mouse event returns.
struct QuietGhost final : CardGhost {
    QStringList* log;
    explicit QuietGhost(QStringList* l) : log(l) {}
    void move(const QRectF&) override {}
    void flyBack(const QRectF&, std::function<void()> completion) override
    {
        log->append("flyBack");
        completion();
    }
    void vanish(std::function<void()> completion) override
    {
        log->append("vanish");
        completion();
    }
    void close() override { log->append("close"); }
};

void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // Qt gives a move no button of its own; the buttons held during it go in the separate set of
    // buttons.
    QMouseEvent event(type, at, w.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

struct Fixture {
    // Declared first and so destroyed last: the folder and its note files outlast the source, and
    // go when the fixture does.
    QTemporaryDir root;
    double now = 1;
    ScriptedPointerQuery pointer;
    QStringList ghostLog;
    QStringList formats;
    QByteArray payload;
    QString filePath;
    // What the target replies: a copy counts as an accepted drop, Qt::IgnoreAction as a refused
    // one.
    Qt::DropAction answer = Qt::CopyAction;
    CardGhostKind kind{};
    QPointF grab;
    std::unique_ptr<MeetingNoteDragSource> source;

    /// `exportRoot`: where note files go; empty: a fresh folder.
    explicit Fixture(const QString& exportRoot = {}, const QString& markdown = QStringLiteral("- ship the drag"))
    {
        MeetingNoteDragSource::Services services;
        services.clock = [this] { return now; };
        services.pointer = &pointer;
        services.exportRoot = exportRoot.isEmpty() ? root.path() : exportRoot;
        // Everything needed is copied out here, as the drag and its data are only at hand during
        // this call.
        services.runDrag = [this](QDrag& drag) {
            formats = drag.mimeData()->formats();
            payload = drag.mimeData()->hasUrls() ? drag.mimeData()->data("x-special/gnome-copied-files")
                                                 : drag.mimeData()->text().toUtf8();
            // Stays empty when the drag offers no URL, which tests use to tell that no file was
            // handed out.
            if (const QList<QUrl> urls = drag.mimeData()->urls(); !urls.isEmpty())
                filePath = urls.first().toLocalFile();
            return answer;
        };
        // The kind and the grab point are noted for the tests; the picture and rectangle are not
        // needed by a ghost that draws nothing.
        services.makeGhost = [this](CardGhostKind k, const QImage&, const QRectF&, QPointF g) {
            kind = k;
            grab = g;
            return std::make_unique<QuietGhost>(&ghostLog);
        };
        source = std::make_unique<MeetingNoteDragSource>(std::move(services));
        // The same size as the paper picture below, so grab fractions can be worked out against
        // 200 by 120.
        source->resize(200, 120);
        MeetingNoteExport note;
        note.title = "Weekly planning";
        note.markdown = markdown;
        source->setNote(note);
        // The picture is made in device pixels: a ratio of 2 gives 400 by 240.
        source->setPaper([](double ratio) {
            QImage image(QSize(200, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        });
        source->show();
    }
};

} // namespace

TEST(MeetingNoteDragSource, AMoveOfThreePointsDragsTheNoteFile)
{
    Fixture f;
    QSignalSpy dragging(f.source.get(), &MeetingNoteDragSource::draggingChanged);
    QSignalSpy accepted(f.source.get(), &MeetingNoteDragSource::dropAccepted);
    mouse(*f.source, QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
    // 2.9 points from the press is still a click; the next move, at exactly 3, starts the drag.
    mouse(*f.source, QEvent::MouseMove, {52.9, 30}, Qt::LeftButton);
    EXPECT_TRUE(f.formats.isEmpty());
    mouse(*f.source, QEvent::MouseMove, {53, 30}, Qt::LeftButton);
    ASSERT_TRUE(f.formats.contains("text/uri-list"));
    EXPECT_TRUE(f.formats.contains("application/x-velmorandine-meeting-note"));
    EXPECT_TRUE(f.payload.startsWith("copy\nfile://"));
    ASSERT_TRUE(QFile::exists(f.filePath));
    EXPECT_TRUE(f.filePath.endsWith(".md"));
    // Grabbed where the drag started, a quarter down from the top.
    EXPECT_NEAR(f.grab.x(), 53.0 / 200, 0.01);
    // The grab counts y from the bottom: 30 of 120 down from the top is 1 - 0.25 = 0.75.
    EXPECT_NEAR(f.grab.y(), 0.75, 0.01);
    // Offscreen there is no compositor: the drag carries the card's picture.
    EXPECT_EQ(f.kind, CardGhostKind::DragPixmap);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(f.ghostLog, QStringList{"vanish"});
    ASSERT_FALSE(dragging.isEmpty());
    // Other changes may come before it, but the last one must say the drag is over.
    EXPECT_FALSE(dragging.last().first().toBool());
    EXPECT_FALSE(f.source->isDragging());
    // The file stays for the target to read.
    EXPECT_TRUE(QFile::exists(f.filePath));
}

TEST(MeetingNoteDragSource, TextStyleCarriesTheMarkdownAndARefusedDropFliesHome)
{
    Fixture f;
    f.source->setTransferStyle(MeetingNoteTransferStyle::markdownText);
    f.answer = Qt::IgnoreAction;
    QSignalSpy accepted(f.source.get(), &MeetingNoteDragSource::dropAccepted);
    mouse(*f.source, QEvent::MouseButtonPress, {100, 60}, Qt::LeftButton);
    mouse(*f.source, QEvent::MouseMove, {110, 60}, Qt::LeftButton);
    EXPECT_TRUE(f.formats.contains("text/plain"));
    EXPECT_FALSE(f.formats.contains("text/uri-list"));
    // The title is put in front of the note's own markdown as a second-level heading.
    EXPECT_TRUE(QString::fromUtf8(f.payload).startsWith(QStringLiteral("## Weekly planning\n\n- ship the drag")));
    EXPECT_TRUE(QDir(f.root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()); // no file written
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(f.ghostLog, QStringList{"flyBack"});
}

TEST(MeetingNoteDragSource, NoSnapshotNoDrag)
{
    Fixture f;
    // A null picture leaves the ghost nothing to show, so even a move of 30 points starts no drag.
    f.source->setPaper([](double) { return QImage(); });
    mouse(*f.source, QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
    mouse(*f.source, QEvent::MouseMove, {80, 30}, Qt::LeftButton);
    EXPECT_TRUE(f.formats.isEmpty());
    EXPECT_FALSE(f.source->isDragging());
}

TEST(MeetingNoteDragSource, ALongNoteIsOfferedAtOnceAndItsFileHandedOutWhenWritten)
{
    // Builds 689,690 characters. The changing numbers would expose a file with parts missing or
    // out of order, which a repeated letter would not.
    QString words;
    for (int i = 0; i < 100000; ++i)
        words += QStringLiteral("word%1 ").arg(i % 97);
    Fixture f({}, words);
    mouse(*f.source, QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
    mouse(*f.source, QEvent::MouseMove, {60, 30}, Qt::LeftButton);
    ASSERT_TRUE(f.formats.contains("text/uri-list"));
    EXPECT_TRUE(f.formats.contains("x-special/gnome-copied-files"));
    EXPECT_TRUE(f.formats.contains("application/x-velmorandine-meeting-note"));
    // The file-manager format and the URL list must name the same file.
    EXPECT_EQ(f.payload, "copy\n" + QUrl::fromLocalFile(f.filePath).toEncoded());
    QFile file(f.filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MeetingNoteExport note;
    note.title = "Weekly planning";
    note.markdown = words;
    // Comparing the whole document proves the file was complete, not merely present, when its path
    // was handed out.
    EXPECT_EQ(file.readAll(), note.markdownDocument().toUtf8());
}

TEST(MeetingNoteDragSource, ANoteThatCannotBeGivenAFileStartsNoDragAndSaysWhy)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath("occupied");
    // A plain file at the path where a folder is expected makes creating anything below it fail.
    QFile occupied(notAFolder);
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    struct Case {
        const char* name;
        QString exportRoot; ///< empty: the folder cannot be found at all
    };
    for (const Case& c :
         {Case{"no export folder of our own", QString()}, Case{"the file cannot be written", notAFolder}}) {
        SCOPED_TRACE(c.name);
        Fixture f(notAFolder);
        // The case's path only picks the branch: the fixture already exports to the occupied path,
        // so the second case uses its source unchanged.
        if (c.exportRoot.isEmpty()) {
            // As when the runtime folder belongs to another user.
            MeetingNoteDragSource::Services services;
            services.clock = [&f] { return f.now; };
            services.pointer = &f.pointer;
            // The exception must be caught by the source and turned into exportFailed, not escape
            // through the mouse event.
            services.findExportRoot = []() -> QString { throw std::runtime_error("the folder is not ours"); };
            services.runDrag = [&f](QDrag& drag) {
                f.formats = drag.mimeData()->formats();
                return Qt::CopyAction;
            };
            // Replaces the fixture's source, whose export root was fixed when it was built.
            f.source = std::make_unique<MeetingNoteDragSource>(std::move(services));
            f.source->resize(200, 120);
            f.source->setPaper([](double ratio) {
                QImage image(QSize(200, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                return image;
            });
            f.source->show();
        }
        // Must be listening before the mouse events, as a short note's failure is reported while
        // the drag is being started.
        QSignalSpy failed(f.source.get(), &MeetingNoteDragSource::exportFailed);
        mouse(*f.source, QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
        mouse(*f.source, QEvent::MouseMove, {60, 30}, Qt::LeftButton);
        // Formats are filled in only by runDrag, so an empty list shows that no drag was run.
        EXPECT_TRUE(f.formats.isEmpty()) << "no drag without a file";
        EXPECT_FALSE(f.source->isDragging());
        ASSERT_GE(failed.count(), 1);
        EXPECT_FALSE(failed.first().first().toString().isEmpty());
    }
}

TEST(MeetingNoteDragSource, ALongNoteWhoseFileCannotBeWrittenGivesTheTargetNothing)
{
    QTemporaryDir dir;
    // A plain file where the export folder should be: no folder can be made
    // under it, even as root.
    const QString notAFolder = dir.filePath("occupied");
    QFile occupied(notAFolder);
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    // 70,000 characters make the note long enough to be offered before its file is written. The
    // short note above fails before any drag instead.
    Fixture f(notAFolder, QString(70000, QLatin1Char('x')));
    mouse(*f.source, QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
    mouse(*f.source, QEvent::MouseMove, {60, 30}, Qt::LeftButton);
    // Set up after the drag and still in time, because this failure is reported later, once the
    // event loop runs.
    QSignalSpy failed(f.source.get(), &MeetingNoteDragSource::exportFailed);
    ASSERT_TRUE(f.formats.contains("text/uri-list"));
    // The format was offered, but asking for its data yields neither a payload nor a path, so the
    // target never gets a URL to a file that does not exist.
    EXPECT_TRUE(f.payload.isEmpty());
    EXPECT_TRUE(f.filePath.isEmpty());
    EXPECT_FALSE(f.source->isDragging());
    EXPECT_TRUE(velm::test::waitUntil([&] { return failed.count() == 1; })) << "the user is told the drop held nothing";
}
