#include "ui/markdown/MarkdownDocumentSwitcher.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownLargeNoteLoader.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/ParkedDocument.h"

#include <memory>
#include <utility>

namespace velm {

ParkedDocument MarkdownDocumentSwitcher::stashShownDocument()
{
    ParkedDocument parked;
    parked.selection = m_c.selection();
    parked.document = std::move(m_c.m_document);
    parked.shown = m_c.m_shadowText;
    parked.stored = m_c.m_lastSyncedText;
    parked.links = m_c.m_links;
    parked.active = m_c.m_active;
    parked.fenceCount = m_c.m_previousFenceCount;
    parked.styledWidth = m_c.m_styledWidth;
    parked.parkedAt = ++m_c.m_parkCount;
    parked.complete = !m_c.m_preparing && m_c.m_sliceFrom < 0 && !m_c.m_pacer->isRunning();
    MarkdownLargeNoteLoader(m_c).cancel();
    m_c.stopSlicing();
    m_c.m_pacer->stop();
    if (m_c.m_parsed.holds(m_c.m_shadowText)) {
        parked.parsed = std::exchange(m_c.m_parsed, {});
    }
    return parked;
}

void MarkdownDocumentSwitcher::restoreParkedState(ParkedDocument& parked)
{
    m_c.m_shadowText = parked.shown;
    m_c.m_lastSyncedText = parked.stored;
    m_c.m_links = parked.links;
    m_c.m_active = parked.active;
    m_c.m_previousActive = parked.active;
    m_c.m_previousFenceCount = parked.fenceCount;
    m_c.m_styledWidth = parked.styledWidth;
    if (!parked.parsed.isEmpty()) {
        m_c.m_parsed = std::move(parked.parsed);
    }
    m_c.m_writing = true;
    m_c.setSelection(parked.selection);
    m_c.m_writing = false;
    m_c.m_previousCaret = parked.selection.location;
}

void MarkdownDocumentSwitcher::park(const QString& documentKey)
{
    auto fresh = std::make_unique<QTextDocument>();
    fresh->setDocumentMargin(m_c.m_document->documentMargin());
    m_c.m_parked[documentKey] = stashShownDocument();
    m_c.m_document = std::move(fresh);
    m_c.installDocument(m_c.m_document.get());
    m_c.m_shadowText.clear();
    m_c.m_links.clear();
}

bool MarkdownDocumentSwitcher::switchTo(const std::optional<QString>& leftKey, const QString& documentKey,
                                        const QString& stored)
{
    const bool keepsEdits = m_c.keptLayouts() > 0;
    if (leftKey && !keepsEdits) {
        park(*leftKey);
    }
    MarkdownTextEdit* const previous = m_c.m_edit;
    // The shown document and its edit, when they are not parked, live until
    // the edit has let go of the document.
    std::unique_ptr<QTextDocument> dropped;
    KeptTextEdit droppedEdit;
    if (leftKey && keepsEdits) {
        ParkedDocument parked = stashShownDocument();
        parked.document->setParent(previous);
        parked.document.release();
        parked.edit = KeptTextEdit(previous);
        m_c.m_parked[*leftKey] = std::move(parked);
    }
    const bool shownIsParked = leftKey.has_value();

    std::optional<ParkedDocument> resumed;
    if (const auto it = m_c.m_parked.find(documentKey); it != m_c.m_parked.end()) {
        ParkedDocument parked = std::move(it->second);
        m_c.m_parked.erase(it);
        if (parked.stored == stored && parked.complete) {
            resumed = std::move(parked);
        }
    }

    MarkdownTextEdit* next = previous;
    if (resumed && resumed->edit.get()) {
        next = resumed->edit.take();
        QTextDocument* document = next->document();
        document->setParent(nullptr);
        if (!shownIsParked) {
            dropped = std::move(m_c.m_document);
            droppedEdit = KeptTextEdit(previous);
        }
        m_c.m_document.reset(document);
    } else if (resumed) {
        // A document parked without its edit is laid out again in the shown one.
        if (shownIsParked && keepsEdits) {
            next = m_c.m_makeTextEdit();
        } else {
            dropped = std::move(m_c.m_document);
        }
        m_c.m_document = std::move(resumed->document);
    } else if (shownIsParked && keepsEdits) {
        next = m_c.m_makeTextEdit();
        m_c.m_document = std::make_unique<QTextDocument>();
        m_c.m_document->setDocumentMargin(next->document()->documentMargin());
    }
    if (next != previous) {
        m_c.adoptTextEdit(next);
        emit m_c.textEditChanged(previous, next);
    }
    if (m_c.m_edit->document() != m_c.m_document.get() || next != previous) {
        m_c.installDocument(m_c.m_document.get());
    }
    if (droppedEdit.get() && dropped) {
        // It goes with the edit that still shows it.
        dropped->setParent(droppedEdit.get());
        dropped.release();
    }
    dropped.reset();
    if (resumed) {
        restoreParkedState(*resumed);
    } else if (next != previous) {
        m_c.m_shadowText.clear();
        m_c.m_links.clear();
    }
    trimKeptLayouts();
    return resumed.has_value();
}

void MarkdownDocumentSwitcher::trimKeptLayouts()
{
    const int keep = m_c.keptLayouts();
    for (;;) {
        int count = 0;
        auto oldest = m_c.m_parked.end();
        for (auto it = m_c.m_parked.begin(); it != m_c.m_parked.end(); ++it) {
            if (it->second.edit.get()) {
                ++count;
                if (oldest == m_c.m_parked.end() || it->second.parkedAt < oldest->second.parkedAt) {
                    oldest = it;
                }
            }
        }
        if (count <= keep) {
            return;
        }
        m_c.m_parked.erase(oldest);
    }
}

} // namespace velm
