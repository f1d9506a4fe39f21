/*
 * Finds the folder a program was started from and the name of the current folder, keeping symlinks
 * unresolved in both unless PWD has to be given up. Relative names are joined to the caller's
 * current folder and cleaned as text, so the disk is asked only whether a file is executable or
 * two folders are the same.
 */
#include "app/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace mapview {

namespace {

QString Absolute(const QString& name, const QString& currentFolder)
{
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : currentFolder + QLatin1Char('/') + name);
}

bool IsExecutableFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

} // namespace

std::optional<QString> StartedProgramFolder(const QString& argv0, const QString& path, const QString& currentFolder)
{
    if (argv0.isEmpty())
        return std::nullopt;
    // A slash rules out the PATH search: with "./mapviewer" in /games the program is
    // /games/mapviewer and the answer /games.
    if (argv0.contains(QLatin1Char('/'))) {
        const QString program = Absolute(argv0, currentFolder);
        if (!IsExecutableFile(program))
            return std::nullopt;
        return QFileInfo(program).path();
    }
    if (path.isEmpty())
        return std::nullopt;
    for (const QString& entry : path.split(QLatin1Char(':'))) {
        const QString folder = Absolute(entry.isEmpty() ? QStringLiteral(".") : entry, currentFolder);
        if (IsExecutableFile(folder + QLatin1Char('/') + argv0))
            return folder;
    }
    return std::nullopt;
}

QString CurrentFolder(const QByteArray& pwd)
{
    const QString named = QFile::decodeName(pwd);
    struct stat atPwd { };
    struct stat here { };
    // Cleaning ".." as text could leave another folder after a symlink, so such names are turned
    // down first. Equal device and inode then prove that PWD isn't stale.
    const QStringList parts = named.split(QLatin1Char('/'));
    if (named.startsWith(QLatin1Char('/')) && !parts.contains(QLatin1String(".")) &&
        !parts.contains(QLatin1String("..")) && ::stat(pwd.constData(), &atPwd) == 0 && ::stat(".", &here) == 0 &&
        atPwd.st_dev == here.st_dev && atPwd.st_ino == here.st_ino)
        return QDir::cleanPath(named);
    return QDir::currentPath();
}

} // namespace mapview
