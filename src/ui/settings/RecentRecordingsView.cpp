#include "ui/settings/RecentRecordingsView.h"

#include "history/HistoryManager.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace velm {

RecentRecordingRow::RecentRecordingRow(Recording recording, QWidget* parent)
    : QAbstractButton(parent), m_recording(std::move(recording))
{
    setObjectName(QStringLiteral("RecentRecordingRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(lineText());
    setAccessibleDescription(dateText());
}

QString RecentRecordingRow::dateText() const
{
    if (!m_recording.dateString.isEmpty())
        return m_recording.dateString;
    return m_recording.metadata ? m_recording.metadata->datetime : QString();
}

QString RecentRecordingRow::lineText() const
{
    if (!m_recording.metadata)
        return {};
    const RecordingMetadata& metadata = *m_recording.metadata;
    QString text = metadata.llmResult.value_or(QString());
    if (text.trimmed().isEmpty())
        text = metadata.result;
    if (text.trimmed().isEmpty())
        text = metadata.rawResult;
    const QString trimmed = text.trimmed();
    return trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void RecentRecordingRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void RecentRecordingRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RecentRecordingRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RecentRecordingRow::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected || m_hovered) {
        const qreal strength = m_selected ? 0.08 : 0.04;
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), dark ? whiteAt(strength) : blackAt(strength));
    }
    QFont small = font();
    small.setPixelSize(11);
    const int dateWidth = 120;
    painter.setFont(small);
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.5f);
    painter.setPen(secondary);
    const QRectF dateRect(8, 0, dateWidth, height());
    // Plain drawText: the text is never read as markup.
    painter.drawText(dateRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(dateText(), Qt::ElideRight, dateWidth));
    QFont body = font();
    body.setPixelSize(13);
    painter.setFont(body);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF textRect(dateRect.right() + 8, 0, width() - dateRect.right() - 16, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(lineText(), Qt::ElideRight, int(textRect.width())));
}

RecentRecordingsView::RecentRecordingsView(HistoryManager& history, NotificationCenter& bus, QWidget* parent)
    : QWidget(parent), m_history(history)
{
    setObjectName(QStringLiteral("RecentRecordingsView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Recent recordings"), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* seeAll = new QPushButton(tr("See all"), this);
    seeAll->setFlat(true);
    seeAll->setCursor(Qt::PointingHandCursor);
    QFont small = seeAll->font();
    small.setPixelSize(11);
    seeAll->setFont(small);
    m_seeAll = seeAll;
    header->addWidget(seeAll);
    header->addSpacing(8);
    stack->addLayout(header);
    connect(seeAll, &QPushButton::clicked, this, &RecentRecordingsView::historyRequested);

    m_readError = new QLabel(this);
    m_readError->setObjectName(QStringLiteral("RecentRecordingsReadError"));
    m_readError->setTextFormat(Qt::PlainText);
    m_readError->setWordWrap(false);
    stack->addWidget(m_readError);

    m_emptyState = new QLabel(tr("Your recordings will show up here."), this);
    m_emptyState->setTextFormat(Qt::PlainText);
    m_emptyState->setContentsMargins(0, 12, 0, 12);
    QFont body = m_emptyState->font();
    body.setPixelSize(13);
    m_emptyState->setFont(body);
    stack->addWidget(m_emptyState);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    stack->addLayout(m_rows);

    connect(&history, &HistoryManager::recentRecordingsChanged, this, &RecentRecordingsView::rebuild);
    connect(&history, &HistoryManager::selectionChanged, this, &RecentRecordingsView::showSelection);
    bus.addObserver(QString(notifications::recordingSaved), this, [this](const Notification&) { reload(); });
    bus.addObserver(QString(notifications::recordingDeleted), this, [this](const Notification&) { reload(); });
    restyle();
    rebuild();
}

void RecentRecordingsView::reload()
{
    // Each reload runs to its end; the last to finish is what shows.
    m_history.loadRecentRecordings(kLimit);
}

void RecentRecordingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

bool RecentRecordingsView::isEmptyStateShown() const
{
    return !m_emptyState->isHidden();
}

bool RecentRecordingsView::isReadErrorShown() const
{
    return !m_readError->isHidden();
}

void RecentRecordingsView::rebuild()
{
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    const QString error = m_history.recentRecordingsReadError();
    m_readError->setVisible(!error.isEmpty());
    m_readError->setText(tr("Recent recordings could not be read: %1").arg(error));
    const QList<Recording>& recordings = m_history.recentRecordings();
    m_emptyState->setVisible(error.isEmpty() && recordings.isEmpty());
    for (const Recording& recording : recordings) {
        auto* row = new RecentRecordingRow(recording, this);
        QPointer<RecentRecordingRow> clicked(row);
        connect(row, &RecentRecordingRow::clicked, this, [this, clicked] {
            if (!clicked)
                return;
            if (clicked->isSelected())
                collapse();
            else
                expand(clicked->recording());
        });
        m_rows->addWidget(row);
        m_rowWidgets << row;
    }
    showSelection();
}

void RecentRecordingsView::showSelection()
{
    const std::optional<Recording>& selected = m_history.selectedRecording();
    for (RecentRecordingRow* row : std::as_const(m_rowWidgets))
        row->setSelected(selected && selected->id == row->recording().id);
}

QCoro::Task<void> RecentRecordingsView::expand(Recording recording)
{
    const std::optional<Recording>& selected = m_history.selectedRecording();
    if (selected && selected->id == recording.id)
        co_return;
    QPointer<RecentRecordingsView> self(this);
    HistoryManager& history = m_history;
    auto loading = history.loadFullMetadata(std::move(recording));
    const Recording full = co_await loading;
    if (!self)
        co_return;
    history.selectRecording(full);
}

void RecentRecordingsView::collapse()
{
    m_history.clearSelection();
}

void RecentRecordingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void RecentRecordingsView::restyle()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPalette quiet = m_emptyState->palette();
    quiet.setColor(QPalette::WindowText, dark ? whiteAt(0.4) : blackAt(0.4));
    m_emptyState->setPalette(quiet);
    QPalette warning = m_readError->palette();
    warning.setColor(QPalette::WindowText,
                     dark ? QColor(QStringLiteral("#FF8A80")) : QColor(QStringLiteral("#C62828")));
    m_readError->setPalette(warning);
    QPalette link = m_seeAll->palette();
    link.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    m_seeAll->setPalette(link);
}

} // namespace velm
