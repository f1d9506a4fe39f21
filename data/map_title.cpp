#include "data/map_title.h"

#include "data/windows1251.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapview {

std::optional<QString> TitleFieldFromBytes(QByteArrayView fileBytes)
{
    if (fileBytes.size() < kTitleFieldDistanceFromEnd)
        return std::nullopt;
    return DecodeWindows1251(fileBytes.sliced(fileBytes.size() - kTitleFieldDistanceFromEnd, kTitleFieldLength));
}

std::optional<QString> ReadTitleField(const QString& path)
{
#ifdef Q_OS_UNIX
    // Start-up reads the title of every map in the folder. QFile asks for the
    // file's status twice and seeks before reading; four calls are enough.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    char bytes[kTitleFieldLength];
    const bool read = ::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode) &&
                      status.st_size >= kTitleFieldDistanceFromEnd &&
                      ::pread(fd, bytes, kTitleFieldLength, status.st_size - kTitleFieldDistanceFromEnd) ==
                          kTitleFieldLength;
    ::close(fd);
    if (!read)
        return std::nullopt;
    return DecodeWindows1251(QByteArrayView(bytes, kTitleFieldLength));
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kTitleFieldDistanceFromEnd || !file.seek(size - kTitleFieldDistanceFromEnd))
        return std::nullopt;
    char field[kTitleFieldLength];
    if (file.read(field, kTitleFieldLength) != kTitleFieldLength)
        return std::nullopt;
    return DecodeWindows1251(QByteArrayView(field, kTitleFieldLength));
#endif
}

QString CutAtFirstNul(const QString& field)
{
    const qsizetype nul = field.indexOf(QChar(0));
    return nul < 0 ? field : field.first(nul);
}

QString ReadMapTitle(const QString& path)
{
    return CutAtFirstNul(ReadTitleField(path).value_or(QString()));
}

} // namespace mapview
