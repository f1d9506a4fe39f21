#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

namespace mapview {

// The fields of /proc/PID/stat after the command's closing parenthesis (the
// command may hold spaces and parentheses itself): state first, then ppid.
inline QList<QByteArray> StatFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : line.sliced(end + 1).simplified().split(' ');
}

// Gone, or a zombie nobody has reaped yet (in a container the orphan's new
// parent may never reap it).
inline bool ProcessGone(qint64 pid)
{
    const QList<QByteArray> fields = StatFields(pid);
    return fields.isEmpty() || fields.first() == "Z" || fields.first() == "X";
}

// The processes whose parent is this one, zombies included: one not reaped
// is a child left behind all the same.
inline QList<qint64> ChildrenOfThisProcess()
{
    QList<qint64> children;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = StatFields(pid);
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children.append(pid);
    }
    return children;
}

// This process's threads by name, sorted: a thread left running shows as a
// name too many.
inline QStringList ThreadNames()
{
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether every thread running now was running at `before` (by name; some
// may have ended since).
inline bool NoThreadBeyond(QStringList before)
{
    for (const QString& name : ThreadNames()) {
        if (!before.removeOne(name))
            return false;
    }
    return true;
}

} // namespace mapview
