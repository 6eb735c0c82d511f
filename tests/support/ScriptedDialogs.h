#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>

#include <functional>
#include <variant>

namespace ruvo::test {

// Answers dialogs from a queue filled by the test and records every dialog
// shown. A dialog with no queued answer of its kind fails the running test at
// once and is answered as cancelled, so a test never hangs.
class ScriptedDialogs final : public Dialogs {
public:
    struct AlertCall { Alert alert; };
    struct SaveCall { SavePanel panel; };
    struct OpenCall { OpenPanel panel; };
    struct ExternalCall { QUrl url; };
    using Call = std::variant<AlertCall, SaveCall, OpenCall, ExternalCall>;

    // Answer the next alert with the button of this title, after running
    // `whileShown` as if the user did something while the alert was up.
    void answerAlert(const QString &buttonTitle, std::function<void()> whileShown = {})
    {
        m_alertAnswers.enqueue({buttonTitle, std::move(whileShown)});
    }
    // Answer the next alert as Return does: with its default button.
    void pressReturnOnAlert() { m_alertAnswers.enqueue({QString(), {}}); }
    // Answer the next save panel with this URL, or cancel it with std::nullopt.
    void answerSavePanel(std::optional<QUrl> url) { m_saveAnswers.enqueue(std::move(url)); }
    void answerOpenPanel(QList<QUrl> urls) { m_openAnswers.enqueue(std::move(urls)); }

    const QList<Call> &calls() const { return m_calls; }
    QList<Alert> alerts() const;
    void clear();
    bool allAnswersUsed() const;

    bool openExternally(const QUrl &url) override;

protected:
    int execAlert(const Alert &alert, QWidget *parent) override;
    std::optional<QUrl> execSavePanel(const SavePanel &panel, QWidget *parent) override;
    QList<QUrl> execOpenPanel(const OpenPanel &panel, QWidget *parent) override;

private:
    struct AlertAnswer {
        QString buttonTitle;
        std::function<void()> whileShown;
    };

    QList<Call> m_calls;
    QQueue<AlertAnswer> m_alertAnswers;
    QQueue<std::optional<QUrl>> m_saveAnswers;
    QQueue<QList<QUrl>> m_openAnswers;
};

// Installs a ScriptedDialogs for the lifetime of this object.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogs &operator*() { return *m_dialogs; }
    ScriptedDialogs *operator->() { return m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;
    std::unique_ptr<Dialogs> m_previous;
};

} // namespace ruvo::test
