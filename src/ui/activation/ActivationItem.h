#pragma once

#include <QString>

namespace velm {

/// One application or website chosen to switch a mode on, by the text the
/// mode stores (an application's name or a query domain).
struct ActivationItem {
    enum class Kind { app, website };
    Kind kind = Kind::app;
    QString text;

    static ActivationItem app(QString name) { return {Kind::app, std::move(name)}; }
    static ActivationItem website(QString domain) { return {Kind::website, std::move(domain)}; }
    /// "app-" or "site-" followed by the text: an application and a website
    /// with the same text are different items.
    QString id() const;

    bool operator==(const ActivationItem&) const = default;
};

/// One row of the results panel: a category (by id), an application (by
/// name) or a website (by query domain). Equal when kind and text are.
struct ActivationPanelRow {
    enum class Kind { category, app, website };
    Kind kind = Kind::category;
    QString text;

    bool operator==(const ActivationPanelRow&) const = default;
};

/// What the search field is doing.
enum class ActivationSearchState { idle, focused, searching, urlDetected };

/// Whether typed text is a website address: after trimming spaces and tabs
/// (not line breaks) it contains "://", or a dot and no space.
bool looksLikeURL(const QString& text);

/// The one form in which a website is stored: trimmed like looksLikeURL,
/// lower case, without what precedes the first "://", one leading "www."
/// and one trailing "/". A path, port or query stays. May be empty.
QString queryDomain(const QString& text);

} // namespace velm
