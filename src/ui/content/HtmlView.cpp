#include "ui/content/HtmlView.h"

#include "ui/content/HtmlPage.h"
#include "ui/content/HtmlUpdateScript.h"
#include "ui/content/HtmlViewKeyFilter.h"
#include "ui/content/HtmlViewPage.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineView>

#include <cmath>
#include <optional>

namespace velm {

namespace {

std::optional<double> heightOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double height = value.toDouble();
        if (std::isfinite(height))
            return height;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

} // namespace

HtmlView::HtmlView(const HtmlViewOptions& options, QWidget* parent) : QWidget(parent), m_options(options)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_page = new HtmlViewPage(m_view);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(m_view);

    m_channel = new QWebChannel(m_page);
    auto* bridge = new HtmlViewBridge(m_channel);
    m_channel->registerObject(QStringLiteral("bridge"), bridge);
    m_page->setWebChannel(m_channel);

    m_trailing = new QTimer(this);
    m_trailing->setSingleShot(true);
    m_trailing->setInterval(500);
    connect(m_trailing, &QTimer::timeout, this, &HtmlView::runUpdate);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_loaded || !ok)
            return;
        m_loaded = true;
        emit loaded();
        runUpdate();
    });

    HtmlViewKeyFilter::registerView(this);
}

HtmlView::~HtmlView() = default;

void HtmlView::ensurePage()
{
    if (m_pageRequested)
        return;
    m_pageRequested = true;
    // Built when first shown or given a state, so that it starts in the
    // appearance of the window that holds it.
    m_dark = isDark();
    HtmlPageOptions page;
    page.trimOuterBlockMargins = m_options.trimOuterBlockMargins;
    page.topScrollFade = m_options.topScrollFade;
    page.bodyPaddingHorizontal = m_options.bodyPaddingHorizontal;
    page.bodyPaddingVertical = m_options.bodyPaddingVertical;
    page.highlighter = m_options.highlighter;
    page.dark = m_dark;
    page.uiFontFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    page.monospaceFontFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // The page is loaded once, without a body: the first update places it,
    // like every later body (setHtml() also takes at most 2 MB). The base
    // URL lets the page load the bundled files.
    m_page->loadPage(buildHtmlPage(page, QString()), QUrl(QStringLiteral("qrc:/velm/content/")));
}

QMetaObject::Connection HtmlView::onContentHeightChanged(QObject* context, std::function<void(double)> handler)
{
    return connect(this, &HtmlView::contentHeightChanged, context, std::move(handler));
}

QWebEnginePage* HtmlView::page() const
{
    return m_page;
}

void HtmlView::setRandomSource(QRandomGenerator* random)
{
    m_random = random;
}

bool HtmlView::isDark() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void HtmlView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensurePage();
}

void HtmlView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_pageRequested && isDark() != m_dark) {
        m_dark = isDark();
        m_page->runJavaScript(colorSchemeScript(m_dark));
    }
}

void HtmlView::setState(const HtmlViewState& state)
{
    m_state = state;
    ensurePage();
    runUpdate();
    // Only the last update of a burst gets the trailing run.
    m_trailing->start();
}

void HtmlView::runUpdate()
{
    if (!m_loaded)
        return; // the load's end runs the update
    HtmlUpdate update;
    update.shimmer = m_state.shimmer;
    update.finalized = m_state.finalized;
    update.autoScrollToBottom = m_state.autoScrollToBottom;
    update.topScrollFade = m_options.topScrollFade;
    update.bars = cursorBars(m_state.audioLevel, m_random ? *m_random : *QRandomGenerator::global());

    QPointer<HtmlView> self(this);
    if (m_state.body != m_lastBody) {
        ++m_fullUpdates;
        const QString body = m_state.body;
        m_page->runJavaScript(fullUpdateScript(update, composeHtmlBody(body, m_state.topPadding)),
                              [self, body](const QVariant& result) {
                                  if (self)
                                      self->handleFullResult(body, result);
                              });
        return;
    }
    ++m_lightUpdates;
    m_page->runJavaScript(lightUpdateScript(update), [self](const QVariant& result) {
        if (self)
            self->reportHeight(result, false);
    });
}

void HtmlView::handleFullResult(const QString& body, const QVariant& result)
{
    const QVariantList values = result.toList();
    if (!values.isEmpty() && values.first().toBool()) {
        QPointer<HtmlView> self(this);
        QTimer::singleShot(0, this, [self, body] {
            if (self)
                self->m_lastBody = body;
        });
    }
    if (!values.isEmpty())
        reportHeight(values.last(), false);
    // Highlighting and fonts may still change the height: measure once more.
    QPointer<HtmlView> self(this);
    QTimer::singleShot(20, this, [self] {
        if (!self)
            return;
        self->m_page->runJavaScript(contentHeightExpression(self->m_options.topScrollFade),
                                    [self](const QVariant& value) {
                                        if (self)
                                            self->reportHeight(value, true);
                                    });
    });
    emit updateApplied();
}

void HtmlView::reportHeight(const QVariant& value, bool onlyWhenChanged)
{
    const std::optional<double> height = heightOf(value);
    if (!height || (onlyWhenChanged && *height == m_height))
        return;
    m_height = *height;
    emit contentHeightChanged(m_height);
}

} // namespace velm
