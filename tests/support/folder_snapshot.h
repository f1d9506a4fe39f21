#pragma once

#include <QString>
#include <QStringList>

namespace mapview {

// One line per file and folder below root: relative name, permission bits,
// kind and, for files, size, content hash and modification time, since
// writing the same bytes back is a change too. Sorted, so that a difference
// names its path; a test compares two snapshots to show that reading left
// the folder exactly as it was.
QStringList FolderSnapshot(const QString& root);

// The lines of one snapshot that the other lacks, both ways, for a failure
// message.
QString SnapshotDifference(const QStringList& before, const QStringList& after);

} // namespace mapview
