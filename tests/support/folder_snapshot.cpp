/*
 * Turns a folder tree into sorted text lines and lists the lines two such snapshots do not share,
 * so a changed file shows up once on each side.
 */
#include "tests/support/folder_snapshot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace mapview {

QStringList FolderSnapshot(const QString& root)
{
    QStringList lines;
    // Hidden and System are asked for because the iterator would otherwise skip dot files and
    // special entries.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString line =
            base.relativeFilePath(info.filePath()) + QLatin1Char(' ') + QString::number(int(info.permissions()), 16);
        if (info.isFile()) {
            QFile file(info.filePath());
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // A file that cannot be opened keeps the hash of empty input, and its size and time
            // still count.
            if (file.open(QIODevice::ReadOnly))
                hash.addData(&file);
            line += QStringLiteral(" file %1 %2 %3")
                        .arg(info.size())
                        .arg(QString::fromLatin1(hash.result().toHex()))
                        .arg(info.lastModified().toMSecsSinceEpoch());
        } else {
            line += QStringLiteral(" folder");
        }
        lines.append(line);
    }
    // The iterator promises no order, so two walks could differ without this.
    lines.sort();
    return lines;
}

QString SnapshotDifference(const QStringList& before, const QStringList& after)
{
    const auto missingFrom = [](const QStringList& lines, const QStringList& other) {
        QStringList missing;
        for (const QString& line : lines) {
            if (!other.contains(line))
                missing.append(line);
        }
        return missing.join(QStringLiteral("\n    "));
    };
    // Both texts go into one arg call, so a file name holding "%2" is not taken for a place
    // marker.
    return QStringLiteral("\n  before:\n    %1\n  after:\n    %2")
        .arg(missingFrom(before, after), missingFrom(after, before));
}

} // namespace mapview
