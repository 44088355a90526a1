// The reference of the start-time bench: an empty Qt Widgets window in a process of its own, measured the
// same way as the program (FirstPaintProbe: the environment's start time to the first painted frame).

#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1400, 900);
    FirstPaintProbe::watchIfAsked(&window);
    window.show();
    return QApplication::exec();
}
