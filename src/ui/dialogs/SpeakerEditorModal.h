#pragma once

#include "history/RecordingMetadataParts.h"

#include <QDialog>
#include <QList>
#include <QMap>

#include <vector>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace velm {

class PlainInputField;

/// The sheet that names the numbered speakers of a recording: one field per
/// speaker number (ascending), filled from the stored names when it comes on
/// screen; "Save" reports a name for every number and closes, the close
/// button drops the edits. It writes nothing itself. Window-modal over its
/// parent; never taller than the parent window. Main thread only.
class SpeakerEditorModal : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;

    /// `stored` are the recording's stored speakers; `speakerNumbers` the
    /// numbers to name; `speakerCount` the number of every transcript segment
    /// (only read to learn whether numbering starts at 0).
    SpeakerEditorModal(std::vector<RecordingSpeaker> stored, QList<qint64> speakerNumbers, QList<qint64> speakerCount,
                       QWidget* parent = nullptr);

    /// The names being edited, by speaker number.
    const QMap<qint64, QString>& speakerNames() const { return m_names; }
    /// The field of a speaker; null for a number not listed.
    PlainInputField* field(qint64 number) const { return m_fields.value(number); }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* closeButton() const { return m_close; }

    /// Loads the stored names (done once when the sheet is first shown).
    void loadStoredNames();
    /// Reports the names and closes.
    void save();

signals:
    /// Once per press of "Save", before the sheet closes.
    void saved(const QMap<qint64, QString>& names);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    void fitToParent();

    std::vector<RecordingSpeaker> m_stored;
    QList<qint64> m_numbers;
    QList<qint64> m_speakerCount;
    QMap<qint64, QString> m_names;
    QMap<qint64, PlainInputField*> m_fields;
    QScrollArea* m_scroll = nullptr;
    QAbstractButton* m_save = nullptr;
    QAbstractButton* m_close = nullptr;
    bool m_loaded = false;
};

} // namespace velm
