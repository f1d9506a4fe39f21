#include "tests/e2e/x_session.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>

namespace mapview {

XSession::~XSession()
{
    // Clients first: a server that goes away under them makes them complain.
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
        stop(**it);
    if (server_)
        stop(*server_);
}

void XSession::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A terminated server removes its lock file and socket; a killed one
    // leaves them behind.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

std::unique_ptr<QProcess> XSession::newProcess(const QProcessEnvironment& environment) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Nothing outlives the test, even when it crashes or is killed by a
    // time-out.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

QString XSession::start(QSize screen, int timeoutMs)
{
    server_ = newProcess(QProcessEnvironment::systemEnvironment());
    // -displayfd: the server takes the first free display number and writes it
    // to our end of the pipe once it accepts connections, which is race-free
    // where probing numbers is not. -noreset: by default the server resets
    // each time its last client leaves and refuses a client that connects
    // meanwhile; the tools' short connections while the viewer starts up
    // then make its first connection fail now and then, and it ends at once.
    // A fixed 96 dpi keeps Qt at one device pixel per window pixel.
    server_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-dpi"),
                    QStringLiteral("96")});
    if (!server_->waitForStarted(timeoutMs))
        return QStringLiteral("Xvfb did not start: ") + server_->errorString();
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    while (!output.contains('\n')) {
        if (server_->state() != QProcess::Running || deadline.hasExpired())
            return QStringLiteral("Xvfb gave no display number: ") +
                QString::fromLocal8Bit(server_->readAllStandardError());
        server_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += server_->readAllStandardOutput();
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    return {};
}

QProcess* XSession::launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcessEnvironment withDisplay = environment;
    withDisplay.insert(QStringLiteral("DISPLAY"), display_);
    programs_.push_back(newProcess(withDisplay));
    QProcess* process = programs_.back().get();
    process->start(program, arguments);
    return process;
}

std::optional<QByteArray> XSession::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    const std::unique_ptr<QProcess> tool = newProcess(environment);
    tool->start(program, arguments);
    if (!tool->waitForFinished(timeoutMs)) {
        stop(*tool);
        return std::nullopt;
    }
    if (tool->exitStatus() != QProcess::NormalExit || tool->exitCode() != 0)
        return std::nullopt;
    return tool->readAllStandardOutput();
}

QString XSession::howItEnded(QProcess& program)
{
    if (program.state() != QProcess::NotRunning)
        return {};
    const QString status = program.exitStatus() == QProcess::CrashExit
        ? QStringLiteral("ended by signal %1").arg(program.exitCode())
        : QStringLiteral("exited with status %1").arg(program.exitCode());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
    return errors.isEmpty() ? status + QStringLiteral(", nothing on standard error")
                            : status + QStringLiteral("; standard error:\n") + errors;
}

QImage XSession::screenshot()
{
    const std::optional<QByteArray> png =
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!png)
        return {};
    return QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace mapview
