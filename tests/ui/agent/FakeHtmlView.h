#pragma once

#include "ui/content/HtmlViewInterface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace velm::test {

/// An HTML view that shows nothing and reports the heights the test tells it to.
class FakeHtmlView final : public HtmlViewInterface {
public:
    explicit FakeHtmlView(QWidget* parent) : m_widget(new QWidget(parent)) {}

    QWidget* widget() override { return m_widget; }
    void setState(const HtmlViewState& state) override { states.append(state); }
    double contentHeight() const override { return m_height; }
    QMetaObject::Connection onContentHeightChanged(QObject* context, std::function<void(double)> handler) override
    {
        m_handlers.append({context, std::move(handler)});
        return {};
    }
    /// The page reports `height` (late, as the real one does).
    void report(double height)
    {
        m_height = height;
        for (const auto& [context, handler] : m_handlers)
            if (context)
                handler(height);
    }

    QList<HtmlViewState> states;

private:
    QWidget* m_widget;
    double m_height = 0;
    QList<QPair<QPointer<QObject>, std::function<void(double)>>> m_handlers;
};

} // namespace velm::test
