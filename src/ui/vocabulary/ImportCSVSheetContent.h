#pragma once

#include <QUrl>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The import side sheet: a drop zone that also opens the file panel when
/// clicked, the example-file link and the header hint. The whole sheet takes
/// drops of URLs and hands on the first one only; it reads no file itself.
/// Main thread only.
class ImportCSVSheetContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 345;

    explicit ImportCSVSheetContent(QWidget* parent = nullptr);

    bool isDropTargeted() const { return m_dropTargeted; }
    bool isDropZoneHovered() const;
    bool isExampleHovered() const;
    QWidget* dropZone() const { return m_dropZone; }
    QWidget* exampleLink() const { return m_example; }

signals:
    void downloadExampleRequested();
    void importFileRequested();
    void fileDropped(const QUrl& url);
    void backRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);
    void applyScheme();

    bool m_dropTargeted = false;
    QWidget* m_dropZone;
    QWidget* m_example;
};

} // namespace velm
