#pragma once

#include "ui/form1.h"
#include "ui/map_canvas.h"
#include "ui/map_session.h"
#include "ui/session_windows.h"

#include <QLabel>
#include <QTest>

namespace mapview {

// Drives a shown main window with input routed like real input: the QWindow
// overloads of QTest deliver to whatever lies under the pointer.
class WindowDriver {
public:
    // A window that never shows ends the test run: a failed check here would
    // only leave the constructor, and the test would go on driving nothing.
    explicit WindowDriver(const QString& dataFolder) : session(dataFolder), windows(session), form(windows.main())
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the main window on %s was not exposed", qPrintable(dataFolder));
    }

    template <typename T = QWidget>
    T* control(const char* name) const
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* labelName) const { return control<QLabel>(labelName)->text(); }

    // A pixel of the map picture in window coordinates.
    QPoint onCanvas(QPoint mapPixel) const { return form.canvas()->mapTo(&form, form.canvas()->toWidget(mapPixel)); }
    void moveTo(QPoint mapPixel) { QTest::mouseMove(form.windowHandle(), onCanvas(mapPixel)); }
    void clickAt(QPoint mapPixel) { QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, onCanvas(mapPixel)); }
    // What the canvas shows on screen, markers included, in map pixels.
    QImage canvasOnScreen()
    {
        MapCanvas* canvas = form.canvas();
        return canvas->grab(canvas->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    MapSession session;
    SessionWindows windows;
    Form1& form;
};

} // namespace mapview
