#include "ui/debug/DebugAgentSamples.h"

namespace velm::debugagent {

QString sampleLongSummary()
{
    return QStringLiteral(
        "### Long Summary\n"
        "1. Long lines must wrap inside the chat surface without any horizontal overflow or clipping.\n"
        "2. The panel height must cap cleanly and keep scrolling when the content grows past it.\n\n"
        "Column | Value\n"
        "--- | ---\n"
        "Project | velmorandine\n"
        "Branch | feature/agent-integration\n"
        "Status | debug\n\n"
        "An unbroken token follows: "
        "averyveryverylongunbrokentokenthatmustwrapinsidetherenderedhtmlwithoutoverflowingthepanel\n\n"
        "- A plain bullet\n"
        "- A bullet with `inline code`\n"
        "- A bullet with **bold** and *italic* text\n");
}

QString sampleCodeOutput()
{
    return QStringLiteral("### Code Output\n"
                          "```bash\n"
                          "cmake -S . -B build \\\n"
                          "  -G Ninja \\\n"
                          "  -DCMAKE_BUILD_TYPE=Debug \\\n"
                          "  && cmake --build build\n"
                          "```\n"
                          "```cpp\n"
                          "void showAgent(ApplicationState& state) {\n"
                          "    state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);\n"
                          "}\n"
                          "```\n");
}

QString sampleCodeAndDiff()
{
    return QStringLiteral("The HTML view now highlights syntax and renders diffs \u2014 here is the stop handler:\n\n"
                          "```python\n"
                          "def on_stop(event):\n"
                          "    message = event.get(\"last_assistant_message\", \"\")\n"
                          "    if not message.strip():\n"
                          "        return 0\n"
                          "    notify(message)\n"
                          "    return 0\n"
                          "```\n\n"
                          "Here's the diff:\n\n"
                          "```diff\n"
                          "- old_width = 400\n"
                          "- old_height = 300\n"
                          "- clip = True\n"
                          "+ width = measure(content)\n"
                          "+ height = min(content_height, cap)\n"
                          "  render(width, height)\n"
                          "```\n\n"
                          "Also updated the bash command:\n\n"
                          "```bash\n"
                          "cmake --build build -j4\n"
                          "ctest --test-dir build -L unit\n"
                          "```\n\n"
                          "Run `ctest -L unit` again after pulling.\n");
}

QString samplePlan()
{
    return QStringLiteral(
        "## Plan\n"
        "We move the session store off the old format, rotate tokens safely and clean up \u2014 in three phases.\n\n"
        "### Phase 1: Session Store Migration\n"
        "- Read every stored session once\n"
        "- Write the new records atomically\n"
        "- Keep the old file until the next launch\n"
        "```cpp\n"
        "struct StoredSession {\n"
        "    QString id;\n"
        "    QDateTime created;\n"
        "    QString owner;\n"
        "};\n"
        "```\n\n"
        "### Phase 2: Token Rotation\n"
        "- Issue new tokens beside the old ones\n"
        "- Switch readers to the new tokens\n"
        "- Revoke the old tokens after a grace period\n\n"
        "### Phase 3: Audit & Cleanup\n"
        "- Log every login attempt\n"
        "- Remove the legacy code paths\n"
        "- Document the new flow\n\n"
        "Component | Status | Owner\n"
        "--- | --- | ---\n"
        "Session store | In progress | Ana\n"
        "Tokens | Planned | Ben\n"
        "Audit log | Planned | Chloe\n"
        "Docs | Not started | Dev\n\n"
        "### Risks\n"
        "- A torn write during migration\n"
        "- Clients holding old tokens too long\n"
        "- Audit volume larger than expected\n\n"
        "### Acceptance Criteria\n"
        "1. Every session survives the migration\n"
        "2. No login fails during rotation\n"
        "3. The audit log records every attempt\n"
        "4. The legacy paths are gone\n");
}

QString sampleLongPendingMessage()
{
    return QStringLiteral(
        "Please refine the chat surface and recording window integration: nothing may be clipped at the edges, "
        "the height must follow the content dynamically, and the first message must move through its state "
        "transitions without flicker.\n\n"
        "Acceptance criteria:\n"
        "- No clipping at any width\n"
        "- Height follows the content\n"
        "- The first message shows without a jump\n");
}

} // namespace velm::debugagent
