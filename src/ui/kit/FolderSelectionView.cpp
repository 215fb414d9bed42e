/*
 * Holds two small widgets: a button that asks for a folder through a chooser function and reports
 * the answer by signal, and a text display that is either a line edit or a selectable label behind
 * one text interface.
 */
#include "ui/kit/FolderSelectionView.h"

#include "ui/kit/SecondaryButtonStyle.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velm {

// The chooser starts as the desktop dialog; choose calls whatever function is stored.
FolderSelectionView::FolderSelectionView(const QString& selectedFolder, QWidget* parent)
    : QPushButton(tr("Change folder..."), parent), m_selectedFolder(selectedFolder), m_chooser(&desktopChooser)
{
    SecondaryButtonStyle::apply(this);
    connect(this, &QPushButton::clicked, this, &FolderSelectionView::choose);
}

std::optional<QString> FolderSelectionView::desktopChooser(QWidget* parent, const QString& title,
                                                           const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Blocks until the dialog closes. Cancelling or an empty selection gives no value, which
    // differs from an empty path, though choose treats both as no answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void FolderSelectionView::choose()
{
    const std::optional<QString> folder = m_chooser(window(), tr("Select a Folder"), m_selectedFolder);
    // Only the signal carries the new folder. The stored start folder is not changed here, so
    // taking over the choice is up to the receiver.
    if (folder && !folder->isEmpty())
        emit folderSelected(*folder);
}

SelectableTextView::SelectableTextView(const QString& text, bool isEditable, QWidget* parent)
    : WidgetBase(parent), m_editable(isEditable)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont font = this->font();
    font.setPixelSize(18);
    if (isEditable) {
        auto* edit = new QLineEdit(text, this);
        // Without frame and background the editable variant looks like plain text on its
        // surroundings, as the label does.
        edit->setFrame(false);
        edit->setFont(font);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        m_text = edit;
    } else {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        // Text that looks like markup is shown literally instead of being interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(font);
        m_text = label;
    }
    layout->addWidget(m_text);
}

QString SelectableTextView::text() const
{
    if (auto* edit = qobject_cast<QLineEdit*>(m_text))
        return edit->text();
    // The constructor creates either a line edit or a label, so a failed cast to the first proves
    // the second. A third kind of widget would break this and setText.
    return static_cast<QLabel*>(m_text)->text();
}

void SelectableTextView::setText(const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(m_text))
        edit->setText(text);
    else
        static_cast<QLabel*>(m_text)->setText(text);
}

} // namespace velm
