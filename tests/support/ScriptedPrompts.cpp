/*
 * Stands in for whoever would click the message boxes and dialogs while a test runs. The
 * constructor puts handle() in as the UserPrompts handler, so each prompt that reaches it is
 * recorded, then answered with OK or with the next entry of one first-in, first-out queue that
 * answer() and answerFile() fill. Box and dialog answers share that queue, so a test must script
 * them in the order the prompts will come up.
 */
#include "support/ScriptedPrompts.h"

#include <QTest>

ScriptedPrompts::ScriptedPrompts()
{
    // The handler holds this, which is why the destructor has to take it out again and why the
    // class can't be copied.
    UserPrompts::setHandler([this](const UserPrompts::Prompt& prompt) { return handle(prompt); });
}

ScriptedPrompts::~ScriptedPrompts()
{
    UserPrompts::setHandler({});
}

ScriptedPrompts& ScriptedPrompts::answer(QMessageBox::StandardButton button)
{
    m_answers.enqueue(UserPrompts::Answer{button, QString()});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerFile(const QString& fileName)
{
    m_answers.enqueue(UserPrompts::Answer{QMessageBox::NoButton, fileName});
    return *this;
}

QList<UserPrompts::Prompt> ScriptedPrompts::promptsOfKind(UserPrompts::Kind kind) const
{
    QList<UserPrompts::Prompt> result;
    for (const UserPrompts::Prompt& prompt : m_prompts)
        if (prompt.kind == kind)
            result.append(prompt);
    return result;
}

QString ScriptedPrompts::describe() const
{
    QStringList lines;
    for (const UserPrompts::Prompt& prompt : m_prompts)
        lines << kindName(prompt.kind) + QStringLiteral(" \"") + prompt.title + QStringLiteral("\": ") +
                     prompt.text;
    return lines.join(QLatin1Char('\n'));
}

UserPrompts::Answer ScriptedPrompts::handle(const UserPrompts::Prompt& prompt)
{
    // Recorded before any return, so describe() and promptsOfKind() also see the prompts that had
    // no script.
    m_prompts.append(prompt);
    // a box with more than an OK button asks something, whatever its icon
    const bool needsScript =
        prompt.kind == UserPrompts::Kind::Question || prompt.buttons != QMessageBox::Ok ||
        prompt.kind == UserPrompts::Kind::OpenFile || prompt.kind == UserPrompts::Kind::SaveFile ||
        prompt.kind == UserPrompts::Kind::OpenFolder || prompt.kind == UserPrompts::Kind::Text;
    if (!needsScript)
        return UserPrompts::Answer{QMessageBox::Ok, QString()};
    if (m_answers.isEmpty()) {
        const QByteArray message =
            ("Unscripted " + kindName(prompt.kind) + " \"" + prompt.title + "\": " + prompt.text).toUtf8();
        // qFail only marks the test as failed and returns, so the code that asked still needs an
        // answer: Cancel for a box, an empty name for a dialog or text box.
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        const bool isBox =
            prompt.kind != UserPrompts::Kind::OpenFile && prompt.kind != UserPrompts::Kind::SaveFile &&
            prompt.kind != UserPrompts::Kind::OpenFolder && prompt.kind != UserPrompts::Kind::Text;
        return UserPrompts::Answer{isBox ? QMessageBox::Cancel : QMessageBox::NoButton, QString()};
    }
    return m_answers.dequeue();
}

QString kindName(UserPrompts::Kind kind)
{
    switch (kind) {
    case UserPrompts::Kind::Critical:
        return QStringLiteral("critical");
    case UserPrompts::Kind::Warning:
        return QStringLiteral("warning");
    case UserPrompts::Kind::Information:
        return QStringLiteral("information");
    case UserPrompts::Kind::Question:
        return QStringLiteral("question");
    case UserPrompts::Kind::OpenFile:
        return QStringLiteral("open-file dialog");
    case UserPrompts::Kind::SaveFile:
        return QStringLiteral("save-file dialog");
    case UserPrompts::Kind::OpenFolder:
        return QStringLiteral("folder dialog");
    case UserPrompts::Kind::Text:
        return QStringLiteral("text box");
    }
    return QString();
}
