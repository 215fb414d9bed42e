#pragma once

#include <QPushButton>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A "Change folder..." button that opens the desktop's folder chooser
/// (folders only, one at a time, titled "Select a Folder") and reports the
/// chosen folder; a cancelled chooser reports nothing. The owner applies the
/// choice. The chooser runs modally on the main thread.
class FolderSelectionView : public QPushButton {
    Q_OBJECT
public:
    /// Shows a chooser and answers the chosen folder, or none when cancelled.
    using Chooser =
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& startFolder)>;

    explicit FolderSelectionView(const QString& selectedFolder = {}, QWidget* parent = nullptr);

    /// Replaces the desktop's chooser (tests).
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    /// The desktop's folder chooser (QFileDialog).
    static std::optional<QString> desktopChooser(QWidget* parent, const QString& title, const QString& startFolder);

signals:
    void folderSelected(const QString& folder);

private:
    void choose();

    QString m_selectedFolder;
    Chooser m_chooser;
};

/// Static text the user can select and copy (and edit, when asked), in the
/// system font at 18 points on no background.
class SelectableTextView : public WidgetBase {
    Q_OBJECT
public:
    explicit SelectableTextView(const QString& text = {}, bool isEditable = false, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isEditable() const { return m_editable; }
    QWidget* textWidget() const { return m_text; }

private:
    bool m_editable;
    QWidget* m_text;
};

} // namespace velm
