/*
 * Stands in for real dialogs during tests. A request for an alert or a file panel is appended to
 * one shared call log and then answered from the first-in, first-out queue for its kind, so a test
 * must queue its answers before the code under test asks. Requests to open a URL go into the same
 * log but need no answer. The scoped guard at the end installs such an object and puts the
 * previous one back when it is destroyed.
 */
#include "ScriptedDialogs.h"

#include <QTest>

namespace ruvo::test {

QList<Alert> ScriptedDialogs::alerts() const
{
    QList<Alert> result;
    for (const Call &call : m_calls)
        if (auto alert = std::get_if<AlertCall>(&call))
            result.append(alert->alert);
    return result;
}

void ScriptedDialogs::clear()
{
    m_calls.clear();
    m_alertAnswers.clear();
    m_saveAnswers.clear();
    m_openAnswers.clear();
}

bool ScriptedDialogs::allAnswersUsed() const
{
    return m_alertAnswers.isEmpty() && m_saveAnswers.isEmpty() && m_openAnswers.isEmpty();
}

int ScriptedDialogs::execAlert(const Alert &alert, QWidget *)
{
    // Logged before the queue is checked, so an unexpected alert still shows up in calls().
    m_calls.append(AlertCall{alert});
    if (m_alertAnswers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected alert: %1 / %2").arg(alert.message, alert.informativeText)),
                     __FILE__, __LINE__);
        // The last button counts as cancel: with three buttons this returns 2.
        return int(alert.buttons.size()) - 1;
    }
    // Taken off the queue before the callback runs, so an alert opened by the callback gets the
    // next answer, not this one again.
    const AlertAnswer next = m_alertAnswers.dequeue();
    if (next.whileShown)
        next.whileShown();
    const QString &answer = next.buttonTitle;
    // A null title comes from pressReturnOnAlert(); an empty but non-null one would be looked up
    // as a button.
    if (answer.isNull())
        return alert.defaultButton;
    const int index = int(alert.buttons.indexOf(answer));
    if (index < 0) {
        QTest::qFail(qPrintable(QStringLiteral("alert \"%1\" has no button \"%2\" (it has %3)")
                                    .arg(alert.message, answer, alert.buttons.join(QStringLiteral(", ")))),
                     __FILE__, __LINE__);
        return int(alert.buttons.size()) - 1;
    }
    return index;
}

std::optional<QUrl> ScriptedDialogs::execSavePanel(const SavePanel &panel, QWidget *)
{
    m_calls.append(SaveCall{panel});
    if (m_saveAnswers.isEmpty()) {
        QTest::qFail("unexpected save panel", __FILE__, __LINE__);
        return std::nullopt;
    }
    return m_saveAnswers.dequeue();
}

QList<QUrl> ScriptedDialogs::execOpenPanel(const OpenPanel &panel, QWidget *)
{
    m_calls.append(OpenCall{panel});
    if (m_openAnswers.isEmpty()) {
        QTest::qFail("unexpected open panel", __FILE__, __LINE__);
        return {};
    }
    return m_openAnswers.dequeue();
}

bool ScriptedDialogs::openExternally(const QUrl &url)
{
    m_calls.append(ExternalCall{url});
    return true;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
    : m_dialogs(new ScriptedDialogs)
{
    // Ownership goes to install(), so m_dialogs is only a pointer for access and must not be
    // deleted here.
    m_previous = Dialogs::install(std::unique_ptr<Dialogs>(m_dialogs));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    Dialogs::install(std::move(m_previous));
}

} // namespace ruvo::test
