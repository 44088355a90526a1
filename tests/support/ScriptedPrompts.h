#pragma once

#include "widgets/UserPrompts.h"

#include <QList>
#include <QQueue>

// Replaces every message box and file dialog for the life of the object. Boxes with a single OK
// button are answered OK and recorded; questions, boxes with other buttons and file dialogs take
// their answers from the script, and one without a scripted answer fails the running test with its title and
// text.
class ScriptedPrompts
{
public:
    ScriptedPrompts();
    ~ScriptedPrompts();
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // next question's answer
    ScriptedPrompts& answer(QMessageBox::StandardButton button);
    // next file dialog's (or text box's) answer; an empty name cancels it
    ScriptedPrompts& answerFile(const QString& fileName);

    const QList<UserPrompts::Prompt>& prompts() const { return m_prompts; }
    QList<UserPrompts::Prompt> promptsOfKind(UserPrompts::Kind kind) const;
    UserPrompts::Prompt last() const
    {
        return m_prompts.isEmpty() ? UserPrompts::Prompt{} : m_prompts.last();
    }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear() { m_prompts.clear(); }
    // "Title: text" of every prompt so far, for readable failure messages
    QString describe() const;

private:
    UserPrompts::Answer handle(const UserPrompts::Prompt& prompt);

    QList<UserPrompts::Prompt> m_prompts;
    QQueue<UserPrompts::Answer> m_answers;
};

QString kindName(UserPrompts::Kind kind);
