#pragma once

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

// The one way pages show message boxes and file dialogs. The program shows the real box; tests
// install a handler that records each prompt and answers it from a script.
namespace UserPrompts {

enum class Kind { Critical, Warning, Information, Question, OpenFile, SaveFile, OpenFolder, Text };

struct Prompt
{
    Kind kind = Kind::Information;
    QString title; // box title or dialog caption
    QString text;  // box text; for file dialogs the start directory
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString filter; // file dialogs only
    // boxes whose buttons say what they do ("Open Read-Only"): the text of each such button
    QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
};

using ButtonTexts = QList<QPair<QMessageBox::StandardButton, QString>>;

struct Answer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    QString fileName; // empty: the dialog was cancelled
};

using Handler = std::function<Answer(const Prompt&)>;

// Installs a handler in place of the real boxes; an empty handler restores them.
void setHandler(Handler handler);

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text);
// A warning has a single OK button unless buttons are given (a warning that asks before replacing data).
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                            QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::No);
// A question whose buttons name what they do, in the order given; the answer is the button's standard
// role (tests answer by it).
QMessageBox::StandardButton choose(QWidget* parent, const QString& title, const QString& text,
                                   const ButtonTexts& buttons, QMessageBox::StandardButton defaultButton);
QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
// A folder that exists; empty when the dialog was cancelled (tests answer with answerFile).
QString existingFolder(QWidget* parent, const QString& caption, const QString& dir);
// A line of text, proposed filled in; empty when cancelled (tests answer with answerFile; the prompt's text
// is the label, its filter the proposal).
QString textLine(QWidget* parent, const QString& title, const QString& label, const QString& proposed);

} // namespace UserPrompts
