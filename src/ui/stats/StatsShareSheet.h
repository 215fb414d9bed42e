#pragma once

#include "database/RecordingTable.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;

namespace velm {

class StatsShareCardContent;

/// The share sheet: the card, Save and "Share on X", and a close button.
class StatsShareSheet : public WidgetBase {
    Q_OBJECT
public:
    static constexpr QSize kSheetSize{259, 461};
    static constexpr int kCheckmarkMilliseconds = 2000;

    struct Actions {
        /// Asks where to save; empty when the user cancelled. Default: a file dialog.
        std::function<QString(QWidget* parent, const QString& proposedName)> chooseSaveTarget;
        /// Puts the image on the clipboard, opens the post page and watches for its composer.
        std::function<void(const QByteArray& png, bool isAllTime)> share;
    };

    StatsShareSheet(RecordingStats stats, bool isAllTime, Actions actions, QWidget* parent = nullptr);

    static QByteArray pngData(const QImage& image);
    QImage renderCardImage() const;

    /// Save: render, ask for the target, write. A failed write says so and shows no check mark.
    void saveImage();
    void shareOnX();

    bool showsCheckmark() const { return m_checkmark; }
    const QString& saveError() const { return m_saveError; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* shareButton() const { return m_share; }
    QAbstractButton* closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool writePng(const QString& path, const QByteArray& png);
    void setCheckmark(bool shown);

    RecordingStats m_stats;
    bool m_allTime;
    Actions m_actions;
    StatsShareCardContent* m_card;
    QAbstractButton* m_save;
    QAbstractButton* m_share;
    QAbstractButton* m_close;
    bool m_checkmark = false;
    int m_checkmarkGeneration = 0;
    QString m_saveError;
};

} // namespace velm
