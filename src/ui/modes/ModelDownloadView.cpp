/*
 * Turns one number, the manager's download status for a model, into a symbol, a colour, a ring, an
 * accessible name and the action of a click. A status of exactly 1.0 counts as complete, anything
 * else above 0 as running, and the rest as not started. Signals from the manager lead to
 * refresh(), which updates the ring and name and asks for a repaint; the paint then reads the
 * status again. Mouse and key input on the inner control goes to activate().
 */
#include "ui/modes/ModelDownloadView.h"

#include "catalog/ModelManager.h"
#include "ui/kit/CircularProgress.h"
#include "ui/kit/SymbolIcons.h"

#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The 64-point symbol with the progress ring over it.
class DownloadControl final : public WidgetBase {
public:
    // The owner is also the Qt parent and deletes this control with itself, so the reference needs
    // no null check.
    explicit DownloadControl(ModelDownloadView& owner) : WidgetBase(&owner), m_owner(owner)
    {
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double status = m_owner.status();
        QColor color;
        // The comparison is exact: a status of 0.999 still paints the stop symbol in the text
        // colour, and the green waits for 1.0.
        if (status == 1.0)
            color = QColor(52, 199, 89);
        else if (status > 0)
            color = palette().color(QPalette::WindowText);
        else
            color = QColor(10, 132, 255);
        // The 4-pixel inset centres the 64-pixel symbol in the 72-pixel control (4 + 64 + 4).
        SymbolIcons::paint(painter, QRectF(4, 4, 64, 64), m_owner.symbolName(), color);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt keeps sending the mouse to the pressed widget until release, so a release outside the
        // control can reach it. Dragging off before letting go thus calls the click off.
        if (rect().contains(event->position().toPoint()))
            m_owner.activate();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            m_owner.activate();
        else
            QWidget::keyPressEvent(event);
    }

private:
    ModelDownloadView& m_owner;
};

} // namespace

ModelDownloadView::ModelDownloadView(ModelManager& models, Model model, QWidget* parent)
    : WidgetBase(parent), m_models(models), m_model(std::move(model))
{
    setObjectName(QStringLiteral("ModelDownloadView"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_title = new QLabel(tr("Download %1 model").arg(m_model.name), this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    // Without this, QLabel guesses the format, and a model name that looks like markup would be
    // rendered instead of shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);

    m_explanation = new QLabel(tr("Your mode has the %1 model selected but you don't have it downloaded. Hit the "
                                  "download button below to install it.")
                                   .arg(m_model.name),
                               this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_explanation);

    m_control = new DownloadControl(*this);
    m_progress = new CircularProgress(72, 6, m_control);
    // The ring covers the whole control and lies above it; it would take the clicks meant for the
    // control if it accepted the mouse.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setGeometry(0, 0, 72, 72);
    column->addWidget(m_control, 0, Qt::AlignHCenter);

    auto* size = new QLabel(m_model.size, this);
    QFont sizeFont = size->font();
    sizeFont.setPixelSize(14);
    size->setFont(sizeFont);
    size->setAlignment(Qt::AlignHCenter);
    column->addWidget(size);

    connect(&m_models, &ModelManager::downloadStateChanged, this, &ModelDownloadView::refresh);
    connect(&m_models, &ModelManager::downloadStatusTick, this, &ModelDownloadView::refresh);
    // Must come after the control and the ring exist, since refresh() uses both without checking.
    refresh();
}

double ModelDownloadView::status() const
{
    return m_models.downloadStatus(m_model);
}

QString ModelDownloadView::symbolName() const
{
    const double progress = status();
    if (progress == 1.0)
        return QStringLiteral("checkmark.circle");
    return progress > 0 ? QStringLiteral("stop.circle") : QStringLiteral("arrow.down.circle.fill");
}

void ModelDownloadView::activate()
{
    // Read once, so both tests below judge the same value: 0.4 cancels, 0 starts, 1.0 does
    // nothing.
    const double progress = status();
    if (progress == 1.0)
        return;
    if (progress > 0)
        m_models.cancelDownload(m_model);
    else
        m_models.startDownload(m_model);
    // Shows the effect of the click at once instead of waiting for the next signal.
    refresh();
}

void ModelDownloadView::refresh()
{
    const double progress = status();
    m_progress->setVisible(progress != 1.0);
    m_progress->setProgress(progress);
    const QString name = progress == 1.0 ? tr("Downloaded") : progress > 0 ? tr("Stop download") : tr("Download");
    m_control->setAccessibleName(name);
    // The symbol and its colour are worked out while painting, so a status change shows there
    // through a repaint.
    m_control->update();
}

} // namespace velm
