/*
 * Runs a program to its end with the display variables taken out of its environment and collects
 * its exit code and output.
 */
#include "tests/support/headless_run.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace mapview {

HeadlessRun RunWithoutDisplay(const QString& program, const QStringList& arguments, const QString& workingFolder,
                              int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let a run that uses windows succeed.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    HeadlessRun run;
    // A failed start, a timeout and a crash all end here, giving Status -1 and empty output.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.Status = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

} // namespace mapview
