#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The construction pieces the pages share, so they are built and named the same way everywhere.
namespace PageLayout {

// Framed: the scroll area keeps its frame. Flush: no frame and no spacing around the scroll area.
enum class Frame { Framed, Flush };

struct ScrollPage
{
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;    // the scrolling widget the page's widgets belong to
    QVBoxLayout* layout = nullptr; // content's layout
};

// Fills page edge to edge with a resizable scroll area over a content widget with a vertical layout.
ScrollPage scrollPage(QWidget* page, int margin, int spacing, Frame frame);

// Keeps widget as high as its layout needs at the width it is given, so wrapped text in it (a help
// line, a line of totals) pushes nothing below it over the rest, also inside a tab or a splitter.
void keepRoomForWrappedText(QWidget* widget);

// A bold label extraPoints larger than the font it would otherwise have.
QLabel* titleLabel(const QString& text, int extraPoints, QWidget* parent);

// A push button with its object name; row, when given, takes it at its end.
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent,
                    QBoxLayout* row = nullptr);
QLineEdit* lineEdit(const QString& objectName, QWidget* parent);

// The file dialog for choosing an SQLite database; empty when cancelled.
QString chooseDatabaseFile(QWidget* parent, const QString& caption);

} // namespace PageLayout
