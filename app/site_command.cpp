/*
 * Turns a site request into writer options, runs the writer and passes on its status, with its
 * message on failure. A relative output folder is resolved against the process's current folder.
 */
#include "app/site_command.h"

#include "app/command_output.h"
#include "site/site_writer.h"

#include <QDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace mapview {

int RunSite(const SiteRequest& request)
{
    SiteOptions options;
    options.DataFolder = request.DataFolder;
    options.OutputFolder = QDir::current().absoluteFilePath(request.Output);
    // Zero or less means one job per core, and at least 1 whatever Qt reports.
    options.Jobs = request.Jobs > 0 ? request.Jobs : std::max(1, QThread::idealThreadCount());
    // The carriage returns only make sense on a terminal; in a log they would pile up, so
    // otherwise both callbacks stay unset.
    if (::isatty(STDERR_FILENO)) {
        options.ReadProgress = [](int done, int total) {
            std::fprintf(stderr, "\rmapviewer: %s",
                         qPrintable(CommandLineText::tr("reading maps %1/%2").arg(done).arg(total)));
            // Ends the rewritten line at the last map, so that later output starts on its own
            // line.
            if (done == total)
                std::fputc('\n', stderr);
        };
        options.DrawProgress = [](int done, int total, MapNumber map) {
            // The line is rewritten in place; the spaces wipe a longer one.
            std::fprintf(stderr, "\rmapviewer: %s      ",
                         qPrintable(CommandLineText::tr("drawing maps %1/%2 (map %3)").arg(done).arg(total).arg(map)));
            if (done == total)
                std::fputc('\n', stderr);
        };
    }
    const SiteResult result = WriteSite(options);
    if (result.Status != 0) {
        QString line = result.Message;
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        Message(line);
    }
    return result.Status;
}

} // namespace mapview
