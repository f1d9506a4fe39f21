#pragma once

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace mapview {

// A private X display for one test run: an Xvfb server on a display number it
// finds free itself, the programs started on it and the X tools that drive and
// photograph it. Everything started here ends with the session, and also when
// the test process dies first.
class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server; empty when it is ready, else what went wrong.
    QString start(QSize screen, int timeoutMs);
    QString display() const { return display_; }

    // Starts a program on the display; it runs until the session ends.
    QProcess* launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    // Runs a tool on the display to its end: its output, or nothing when it
    // failed or overran.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
    // The whole screen; null when it could not be taken.
    QImage screenshot();

    // How a program started here ended, for a failure message: its exit
    // status or signal and what it wrote to standard error, where a sanitizer
    // or Qt says why. Empty while it runs.
    static QString howItEnded(QProcess& program);

private:
    std::unique_ptr<QProcess> newProcess(const QProcessEnvironment& environment) const;
    static void stop(QProcess& process);

    std::unique_ptr<QProcess> server_;
    std::vector<std::unique_ptr<QProcess>> programs_;
    QString display_;
};

} // namespace mapview
