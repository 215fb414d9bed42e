#include "ui/recording/ComposerPasteInterceptor.h"

#include "ui/recording/ClipboardAttachments.h"
#include "ui/recording/PastedImageFolder.h"
#include "util/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace velm {

ComposerPasteInterceptor::ComposerPasteInterceptor(QWidget& field, std::shared_ptr<PastedImageFolder> folder,
                                                   QObject* parent)
    : QObject(parent), m_field(field), m_folder(std::move(folder))
{
    field.installEventFilter(this);
}

bool ComposerPasteInterceptor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier || key->key() != Qt::Key_V || !m_field.hasFocus())
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && paste(*clipboard);
}

bool ComposerPasteInterceptor::paste(const QClipboard& clipboard)
{
    const QMimeData* data = clipboard.mimeData();
    if (!data)
        return false;
    logMessage("[FilePaste] Ctrl+V — types:", data->formats().join(u", "));
    const ClipboardAttachments found = ClipboardAttachments::read(*data);
    if (found.hasImage()) {
        QPointer<ComposerPasteInterceptor> self(this);
        std::shared_ptr<PastedImageFolder> folder = m_folder;
        QThreadPool::globalInstance()->start([self, folder, found] {
            const std::optional<QByteArray> png = pastedImageAsPng(found.imageData, found.imageType);
            const std::optional<QString> path = png && folder ? folder->save(*png) : std::nullopt;
            if (!path)
                return;
            QMetaObject::invokeMethod(
                qApp,
                [self, path = *path] {
                    logMessage("[FilePaste] Image →", path);
                    if (self)
                        emit self->attachmentsPasted({path});
                },
                Qt::QueuedConnection);
        });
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
