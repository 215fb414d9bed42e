#pragma once

#include <QDesktopServices>
#include <QUrl>

namespace velm {

/// Opens an address with the desktop's handler; tests give a recording one.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QUrl& url) = 0;

    /// QDesktopServices (xdg-open on Linux).
    static LinkOpener& desktop();

private:
    class DesktopOpener;
};

class LinkOpener::DesktopOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

inline LinkOpener& LinkOpener::desktop()
{
    static DesktopOpener opener;
    return opener;
}

} // namespace velm
