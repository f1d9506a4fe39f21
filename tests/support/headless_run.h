#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mapview {

struct HeadlessRun {
    int Status = -1; // -1 when it crashed or did not end in time
    QByteArray Out;
    QByteArray Err;
};

// A program as a script starts it, with no display of any kind: a run that
// touched the window system would fail. Killed after timeoutMs.
HeadlessRun RunWithoutDisplay(const QString& program, const QStringList& arguments, const QString& workingFolder = {},
                              int timeoutMs = 30000);

} // namespace mapview
