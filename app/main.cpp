#include "ui/form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The viewer is dropped into the game's map folder and shows that folder.
    mapview::Form1 window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
