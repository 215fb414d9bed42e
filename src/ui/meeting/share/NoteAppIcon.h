#pragma once

#include "meeting/share/MeetingNoteDestination.h"
#include "ui/kit/ColorScheme.h"

#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace velm {

/// The picture of the application a note destination opens: the icon its
/// desktop entry names when it is installed, else the brand's tile from the
/// logo table (a plain application tile for a brand the table does not know). The
/// picture keeps its aspect ratio inside the frame it is given; Notion's is
/// drawn at 84 % of that, since its mark fills its square edge to edge.
/// Main thread only.
class NoteAppIcon {
public:
    NoteAppIcon() = default;
    explicit NoteAppIcon(const MeetingNoteDestination& destination);

    /// The tile's asset: the destination's own, else "share" and its name.
    static QString assetNameFor(const MeetingNoteDestination& destination);
    /// 0.84 for Notion, 1 for every other application.
    static qreal scaleFor(const MeetingNoteDestination& destination);
    /// The icon a desktop entry names (a theme icon or an absolute image
    /// file, read with the icon index's limits); null when there is none or
    /// it cannot be read.
    static QIcon entryIcon(const QString& desktopFile);
    /// The tile of an application with no icon and no logo of its own.
    static void paintGenericTile(QPainter& painter, const QRectF& square, ColorScheme scheme);

    bool isNull() const { return m_asset.isEmpty() && m_entryIcon.isNull(); }
    /// Whether the picture is the installed application's own icon.
    bool isEntryIcon() const { return !m_entryIcon.isNull(); }
    QString assetName() const { return m_asset; }

    void paint(QPainter& painter, const QRectF& frame, ColorScheme scheme) const;

private:
    QIcon m_entryIcon;
    QString m_asset;
    qreal m_scale = 1;
};

} // namespace velm
