/*
 * Catches pastes into a text field and turns images and files into attachments, leaving other
 * content to the field. Key presses and the context menu's Paste lead to the same `paste(const
 * QMimeData&)`. With a `Pasteboard`, the clipboard is read asynchronously and text is handed to
 * the field afterwards; without one, Qt's clipboard is read on the spot and an unhandled key goes
 * on to the field. Images are converted and stored on a pool thread, and their outcome comes back
 * as a signal on the application's thread.
 */
#include "ui/recording/ComposerPasteInterceptor.h"

#include "platform/Pasteboard.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/ClipboardAttachments.h"
#include "ui/recording/PastedImageStore.h"
#include "util/Logger.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace velm {

namespace {

/// What the user is told of a pasted image that gives no file: `refusal`
/// when the image itself was refused, none when it could not be written.
QString failureMessage(std::optional<PastedImageRefusal> refusal)
{
    // An empty optional equals no enumerator, so a failed write falls through to the last message,
    // as `notEncoded` does.
    if (refusal == PastedImageRefusal::unreadable)
        return ComposerPasteInterceptor::tr("The pasted image could not be read, so it was not attached.");
    if (refusal == PastedImageRefusal::tooLarge)
        return ComposerPasteInterceptor::tr("The pasted image is too large to attach.");
    return ComposerPasteInterceptor::tr(
        "The pasted image could not be saved, so it was not attached. Check that there is free space, "
        "then paste it again.");
}

} // namespace

ComposerPasteInterceptor::ComposerPasteInterceptor(QWidget& field, std::shared_ptr<PastedImageStore> store,
                                                   Pasteboard* pasteboard, QObject* parent)
    : QObject(parent), m_field(field), m_store(std::move(store)), m_pasteboard(pasteboard)
{
    field.installEventFilter(this);
    // A pointer's context menu reaches a scroll area through its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&field))
        area->viewport()->installEventFilter(this);
}

bool ComposerPasteInterceptor::eventFilter(QObject* watched, QEvent* event)
{
    // Without a pasteboard the event passes on and the field shows its usual menu.
    if (event->type() == QEvent::ContextMenu && m_pasteboard)
        return showContextMenu(*static_cast<QContextMenuEvent*>(event));
    if (watched != &m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Insert from the keypad carries an extra modifier, which is masked out here. The
    // comparison is exact, so Ctrl+Shift+V is not taken.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool pasteKey = (modifiers == Qt::ControlModifier && key->key() == Qt::Key_V) ||
                          (modifiers == Qt::ShiftModifier && key->key() == Qt::Key_Insert);
    if (!pasteKey || !m_field.hasFocus())
        return false;
    // Qt sends this event ahead of the key press for the same stroke; pasting here as well would
    // paste twice.
    if (event->type() == QEvent::ShortcutOverride)
        return false;
    // The press is consumed before the content is known, so the field cannot paste too;
    // `pasteRead` gives it the text later.
    if (m_pasteboard) {
        pasteFromPasteboard();
        return true;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && paste(*clipboard);
}

bool ComposerPasteInterceptor::showContextMenu(const QContextMenuEvent& event)
{
    auto* field = qobject_cast<AgentComposerField*>(&m_field);
    if (!field)
        return false;
    // The field's own menu would ask the clipboard's owner whether there is
    // anything to paste, and its Paste would wait for the owner's data.
    QMenu* menu = field->contextMenuWithoutReadingClipboard(field->viewport()->mapFromGlobal(event.globalPos()));
    if (!menu)
        return false;
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // Drops the field's own handler; left connected, it would run beside the asynchronous
        // paste.
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { pasteFromPasteboard(); });
    }
    // `popup()` returns at once, so the menu must outlive this call and frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event.globalPos());
    return true;
}

QCoro::Task<void> ComposerPasteInterceptor::pasteFromPasteboard()
{
    ++m_readings;
    // This object can be destroyed while the coroutine is suspended. After the `co_await`, members
    // may be touched only through `self`, once it has been checked.
    QPointer<ComposerPasteInterceptor> self(this);
    auto reading = m_pasteboard->backupAsync();
    const PasteboardBackup read = co_await reading;
    if (!self)
        co_return;
    // Balances the increment before the wait, also when the field is hidden or the read failed, so
    // the count covers just the readings still under way.
    --self->m_readings;
    // The reply may have left the screen meanwhile: its draft takes no paste then.
    if (self->m_field.isVisible())
        self->pasteRead(read);
}

void ComposerPasteInterceptor::pasteRead(const PasteboardBackup& read)
{
    if (read.failed()) {
        emit pasteFailed(tr("The program that holds the clipboard did not answer, so nothing was pasted."));
        return;
    }
    if (read.items.empty())
        return;
    // One item on this desktop's clipboard: its formats as the toolkit names them.
    QMimeData data;
    for (const auto& [format, bytes] : read.items.front().formats)
        data.setData(format, bytes);
    // Attachments are tried first; only content that gives none, such as plain text, is inserted
    // by the field.
    if (paste(data))
        return;
    if (auto* field = qobject_cast<AgentComposerField*>(&m_field))
        field->pasteFrom(data);
}

bool ComposerPasteInterceptor::paste(const QClipboard& clipboard)
{
    const QMimeData* data = clipboard.mimeData();
    return data && paste(*data);
}

bool ComposerPasteInterceptor::paste(const QMimeData& source)
{
    const QMimeData* data = &source;
    logMessage("[FilePaste] Paste — types:", data->formats().join(u", "));
    const ClipboardAttachments found = ClipboardAttachments::read(*data);
    if (found.hasImage()) {
        QPointer<ComposerPasteInterceptor> self(this);
        std::shared_ptr<PastedImageStore> store = m_store;
        // Everything is captured by value: `source` may be gone once this call returns, and the
        // shared pointer keeps the store alive until the job ends.
        QThreadPool::globalInstance()->start([self, store, found] {
            PastedImageRefusal refusal = PastedImageRefusal::notEncoded;
            const std::optional<QByteArray> png = pastedImageAsPng(found.imageData, found.imageType, &refusal);
            // A missing store gives no path either, and is reported like a failed write.
            const std::optional<QString> path = png && store ? store->save(*png) : std::nullopt;
            QString failure;
            if (!path) {
                if (png)
                    logErrorMessage("[FilePaste] A pasted image could not be written");
                // `refusal` means something only when there is no PNG; with one, the failure lay
                // in saving.
                failure = failureMessage(png ? std::nullopt : std::optional(refusal));
            }
            // Queued on the application object because `self` may already be gone. It is tested
            // and used in the queued call, on the thread where widgets live, not on the pool
            // thread.
            QMetaObject::invokeMethod(
                qApp,
                [self, path, failure] {
                    if (!self)
                        return;
                    if (!path) {
                        emit self->pasteFailed(failure);
                        return;
                    }
                    logMessage("[FilePaste] Image →", *path);
                    emit self->attachmentsPasted({*path});
                },
                Qt::QueuedConnection);
        });
        // True means the paste was taken, not that it worked: success or failure follows by
        // signal.
        return true;
    }
    if (!found.filePaths.isEmpty()) {
        logMessage("[FilePaste] File(s):", found.filePaths.join(u", "));
        emit attachmentsPasted(found.filePaths);
        return true;
    }
    return false;
}

} // namespace velm
