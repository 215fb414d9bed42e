#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace velm {

/// Overrides every virtual of QObject, QPaintDevice and QWidget that the
/// program's widgets may inherit, each by calling Qt's own. A widget class's
/// vtable holds a slot for each of them; a slot the class does not override
/// would point into Qt and cost the loader a symbol relocation at every
/// launch, some 25,000 for all the program's widget classes (0.6 MB of
/// relocation entries, read and kept resident). Overridden here, the slots
/// point into the program, and the loader relocates them from a packed table.
/// Widgets derive from WidgetBase or ButtonBase, never from QWidget or
/// QAbstractButton themselves.
template <class QtWidget> class QtWidgetVirtuals : public QtWidget {
public:
    using QtWidget::QtWidget;

    const QMetaObject* metaObject() const override { return QtWidget::metaObject(); }
    void* qt_metacast(const char* className) override { return QtWidget::qt_metacast(className); }
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override
    {
        return QtWidget::qt_metacall(call, id, arguments);
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return QtWidget::eventFilter(watched, event); }

    int devType() const override { return QtWidget::devType(); }
    QPaintEngine* paintEngine() const override { return QtWidget::paintEngine(); }

    void setVisible(bool visible) override { QtWidget::setVisible(visible); }
    QSize sizeHint() const override { return QtWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return QtWidget::minimumSizeHint(); }
    int heightForWidth(int width) const override { return QtWidget::heightForWidth(width); }
    bool hasHeightForWidth() const override { return QtWidget::hasHeightForWidth(); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override { return QtWidget::inputMethodQuery(query); }

protected:
    bool event(QEvent* event) override { return QtWidget::event(event); }
    void timerEvent(QTimerEvent* event) override { QtWidget::timerEvent(event); }
    void childEvent(QChildEvent* event) override { QtWidget::childEvent(event); }
    void customEvent(QEvent* event) override { QtWidget::customEvent(event); }
    void connectNotify(const QMetaMethod& signal) override { QtWidget::connectNotify(signal); }
    void disconnectNotify(const QMetaMethod& signal) override { QtWidget::disconnectNotify(signal); }

    int metric(QPaintDevice::PaintDeviceMetric which) const override { return QtWidget::metric(which); }
    void initPainter(QPainter* painter) const override { QtWidget::initPainter(painter); }
    QPaintDevice* redirected(QPoint* offset) const override { return QtWidget::redirected(offset); }
    QPainter* sharedPainter() const override { return QtWidget::sharedPainter(); }

    void mousePressEvent(QMouseEvent* event) override { QtWidget::mousePressEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { QtWidget::mouseReleaseEvent(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { QtWidget::mouseDoubleClickEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { QtWidget::mouseMoveEvent(event); }
    void wheelEvent(QWheelEvent* event) override { QtWidget::wheelEvent(event); }
    void keyPressEvent(QKeyEvent* event) override { QtWidget::keyPressEvent(event); }
    void keyReleaseEvent(QKeyEvent* event) override { QtWidget::keyReleaseEvent(event); }
    void focusInEvent(QFocusEvent* event) override { QtWidget::focusInEvent(event); }
    void focusOutEvent(QFocusEvent* event) override { QtWidget::focusOutEvent(event); }
    void enterEvent(QEnterEvent* event) override { QtWidget::enterEvent(event); }
    void leaveEvent(QEvent* event) override { QtWidget::leaveEvent(event); }
    void moveEvent(QMoveEvent* event) override { QtWidget::moveEvent(event); }
    void resizeEvent(QResizeEvent* event) override { QtWidget::resizeEvent(event); }
    void closeEvent(QCloseEvent* event) override { QtWidget::closeEvent(event); }
    void contextMenuEvent(QContextMenuEvent* event) override { QtWidget::contextMenuEvent(event); }
    void tabletEvent(QTabletEvent* event) override { QtWidget::tabletEvent(event); }
    void actionEvent(QActionEvent* event) override { QtWidget::actionEvent(event); }
    void dragEnterEvent(QDragEnterEvent* event) override { QtWidget::dragEnterEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { QtWidget::dragMoveEvent(event); }
    void dragLeaveEvent(QDragLeaveEvent* event) override { QtWidget::dragLeaveEvent(event); }
    void dropEvent(QDropEvent* event) override { QtWidget::dropEvent(event); }
    void showEvent(QShowEvent* event) override { QtWidget::showEvent(event); }
    void hideEvent(QHideEvent* event) override { QtWidget::hideEvent(event); }
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override
    {
        return QtWidget::nativeEvent(eventType, message, result);
    }
    void changeEvent(QEvent* event) override { QtWidget::changeEvent(event); }
    void inputMethodEvent(QInputMethodEvent* event) override { QtWidget::inputMethodEvent(event); }
    bool focusNextPrevChild(bool next) override { return QtWidget::focusNextPrevChild(next); }
};

/// The base of the program's widgets.
class WidgetBase : public QtWidgetVirtuals<QWidget> {
public:
    using QtWidgetVirtuals<QWidget>::QtWidgetVirtuals;

protected:
    void paintEvent(QPaintEvent* event) override { QWidget::paintEvent(event); }
};

/// The base of the program's buttons; each paints itself.
class ButtonBase : public QtWidgetVirtuals<QAbstractButton> {
public:
    using QtWidgetVirtuals<QAbstractButton>::QtWidgetVirtuals;

protected:
    bool hitButton(const QPoint& position) const override { return QAbstractButton::hitButton(position); }
    void checkStateSet() override { QAbstractButton::checkStateSet(); }
    void nextCheckState() override { QAbstractButton::nextCheckState(); }
};

} // namespace velm
