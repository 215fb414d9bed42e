#include "ui/content/HtmlView.h"

#include "ui/content/HtmlPage.h"
#include "ui/content/HtmlUpdateScript.h"
#include "ui/content/HtmlViewKeyFilter.h"
#include "ui/content/HtmlViewPage.h"
#include "ui/content/HtmlViewRelease.h"
#include "ui/content/HtmlViewSpares.h"

#include <QEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <cmath>
#include <optional>
#include <utility>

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

    m_trailing = new QTimer(this);
    m_trailing->setSingleShot(true);
    m_trailing->setInterval(500);
    connect(m_trailing, &QTimer::timeout, this, &HtmlView::runUpdate);

    createWebView();
    HtmlViewKeyFilter::registerView(this);
    HtmlViewRelease::instance().registerView(this);
}

HtmlView::~HtmlView()
{
    // The page goes with the web view, before the release can run.
    HtmlViewRelease::instance().unregisterView(this);
}

void HtmlView::createWebView()
{
    if (m_view)
        return;
    // The engine starts with the profile, before anything else of it is made.
    HtmlViewPage::sharedProfile();
    m_view = new QWebEngineView(this);
    m_page = HtmlViewSpares::take(m_options);
    if (m_page) {
        m_page->setParent(m_view);
        m_tookSpare = true;
        m_pageRequested = true;
        m_loaded = m_page->isLoaded();
        m_dark = m_page->isDark();
    } else {
        m_page = new HtmlViewPage(m_view);
    }
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    layout()->addWidget(m_view);
    if (isVisible())
        m_view->show();

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_loaded || !ok)
            return;
        m_loaded = true;
        emit loaded();
        runUpdate();
    });
}

void HtmlView::releasePage()
{
    if (!m_view || isVisible())
        return;
    m_trailing->stop();
    // The page is the web view's child.
    delete std::exchange(m_view, nullptr);
    m_page = nullptr;
    m_loaded = false;
    m_pageRequested = false;
    m_tookSpare = false;
    // A new page shows the state again when the view is shown.
    m_lastBody.clear();
}

void HtmlView::ensurePage()
{
    if (m_pageRequested) {
        // A spare was loaded in the application's look, maybe not in that
        // of the window that holds this view.
        followAppearance();
        return;
    }
    m_pageRequested = true;
    // Built when first shown or given a state, so that it starts in the
    // appearance of the window that holds it.
    m_dark = isDark();
    m_page->loadViewPage(m_options, m_dark);
    HtmlViewSpares::countPageLoad();
}

void HtmlView::followAppearance()
{
    if (isDark() == m_dark)
        return;
    m_dark = isDark();
    m_page->runJavaScript(colorSchemeScript(m_dark));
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
    HtmlViewRelease::instance().viewShown(this);
    if (!m_view) {
        // Released while hidden: the state waits for a new page.
        createWebView();
        ensurePage();
        runUpdate();
        return;
    }
    ensurePage();
}

void HtmlView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    HtmlViewRelease::instance().viewHidden(this);
}

void HtmlView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_page && m_pageRequested)
        followAppearance();
}

void HtmlView::setState(const HtmlViewState& state)
{
    m_state = state;
    if (!m_view)
        return; // released while hidden: shown when the view is shown again
    ensurePage();
    runUpdate();
    // Only the last update of a burst gets the trailing run.
    m_trailing->start();
}

void HtmlView::runUpdate()
{
    if (!m_page || !m_loaded)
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
        if (!self || !self->m_page)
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
    if (std::exchange(m_tookSpare, false)) {
        // The next view of these options gets a spare too; loaded only now,
        // so that it does not hold up this view's first content.
        const HtmlViewOptions options = m_options;
        QTimer::singleShot(0, [options] { HtmlViewSpares::prepare(options); });
    }
    emit contentHeightChanged(m_height);
}

} // namespace velm
