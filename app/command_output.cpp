#include "app/command_output.h"

#include <unistd.h>

#include <cstdio>

namespace mapview {

void Message(const QString& text)
{
    std::fputs(("mapviewer: " + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool WriteResult(const QByteArray& bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    if (std::fflush(stdout) == 0 && written)
        return true;
    Message(QStringLiteral("the result could not be written to standard output"));
    return false;
}

std::optional<WorldIndex> ReadWorld(const QString& folder)
{
    WorldIndexHooks hooks;
    if (::isatty(STDERR_FILENO)) {
        hooks.Progress = [](int done, int total) {
            std::fprintf(stderr, "\rmapviewer: reading maps %d/%d", done, total);
            if (done == total)
                std::fputc('\n', stderr);
        };
    }
    return BuildWorldIndex(folder, nullptr, hooks);
}

} // namespace mapview
