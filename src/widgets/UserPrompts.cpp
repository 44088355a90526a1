/*
 * Routes message boxes, file dialogs and text input through one switch point: when a handler is
 * installed it answers the prompt, otherwise the Qt dialog opens. The message functions fill a
 * Prompt and pass it to showBox, while the file, folder and text functions check the handler
 * themselves and take the answer from its fileName. The handler is shared by the whole process and
 * stays until setHandler replaces it.
 */
#include "widgets/UserPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace UserPrompts {
namespace {

// A static inside the function is built on first use, so it exists however early setHandler is
// called. The reference lets setHandler assign to it.
Handler& currentHandler()
{
    static Handler handler;
    return handler;
}

QMessageBox::StandardButton showBox(QWidget* parent, const Prompt& prompt)
{
    // Returns before any widget is built, so no event loop waits for a click. The handler's button
    // is passed on without checking that the prompt offered it.
    if (currentHandler())
        return currentHandler()(prompt).button;

    QMessageBox::Icon icon = QMessageBox::Information;
    switch (prompt.kind) {
    case Kind::Critical:
        icon = QMessageBox::Critical;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        break;
    default:
        break;
    }
    QMessageBox box(icon, prompt.title, prompt.text, prompt.buttons, parent);
    // button() returns null for a button the box does not have, so a text without its button is
    // skipped.
    for (const auto& [button, text] : prompt.buttonTexts)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(text);
    // With NoButton the choice of default is left to QMessageBox.
    if (prompt.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(prompt.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Shared start for the one-button messages; warning() then overwrites the buttons and the default.
Prompt okBox(Kind kind, const QString& title, const QString& text)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.title = title;
    prompt.text = text;
    prompt.buttons = QMessageBox::Ok;
    prompt.defaultButton = QMessageBox::NoButton;
    return prompt;
}

} // namespace

void setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text)
{
    return showBox(parent, okBox(Kind::Critical, title, text));
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    Prompt prompt = okBox(Kind::Warning, title, text);
    prompt.buttons = buttons;
    prompt.defaultButton = defaultButton;
    return showBox(parent, prompt);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text)
{
    return showBox(parent, okBox(Kind::Information, title, text));
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    Prompt prompt;
    prompt.kind = Kind::Question;
    prompt.title = title;
    prompt.text = text;
    prompt.buttons = buttons;
    prompt.defaultButton = defaultButton;
    return showBox(parent, prompt);
}

QMessageBox::StandardButton choose(QWidget* parent, const QString& title, const QString& text,
                                   const ButtonTexts& buttons, QMessageBox::StandardButton defaultButton)
{
    Prompt prompt;
    prompt.kind = Kind::Question;
    prompt.title = title;
    prompt.text = text;
    // A new Prompt starts with Ok set, so the set is cleared first; otherwise the box would show
    // an OK button the caller did not list.
    prompt.buttons = QMessageBox::NoButton;
    for (const auto& entry : buttons)
        prompt.buttons |= entry.first;
    prompt.defaultButton = defaultButton;
    prompt.buttonTexts = buttons;
    return showBox(parent, prompt);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    // The values follow the order of Prompt's members, so reordering that struct means changing
    // these lists too. The caption travels as title and the start directory as text.
    if (currentHandler())
        return currentHandler()(Prompt{Kind::OpenFile,
                                       caption,
                                       dir,
                                       QMessageBox::NoButton,
                                       QMessageBox::NoButton,
                                       filter,
                                       {}})
            .fileName;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (currentHandler())
        return currentHandler()(Prompt{Kind::SaveFile,
                                       caption,
                                       dir,
                                       QMessageBox::NoButton,
                                       QMessageBox::NoButton,
                                       filter,
                                       {}})
            .fileName;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString existingFolder(QWidget* parent, const QString& caption, const QString& dir)
{
    // The filter is left empty, as a folder dialog has none.
    if (currentHandler())
        return currentHandler()(
                   Prompt{
                       Kind::OpenFolder, caption, dir, QMessageBox::NoButton, QMessageBox::NoButton, {}, {}})
            .fileName;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString textLine(QWidget* parent, const QString& title, const QString& label, const QString& proposed)
{
    // The proposal travels in the filter member, and the typed line comes back in the answer's
    // fileName.
    if (currentHandler())
        return currentHandler()(
                   Prompt{
                       Kind::Text, title, label, QMessageBox::NoButton, QMessageBox::NoButton, proposed, {}})
            .fileName;
    // An empty line confirmed with OK and a cancelled dialog both reach the caller as an empty
    // string.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposed, &ok);
    return ok ? text : QString();
}

} // namespace UserPrompts
