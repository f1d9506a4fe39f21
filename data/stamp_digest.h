#pragma once

#include "data/regular_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

namespace mapview {

// A digest of how files and folders look from outside, for telling that
// nothing changed since a run without reading anything: no file is opened,
// folders are listed and entries looked at (stat). A file's stamp is its
// kind, size, inode and its modification and change times: writing,
// touching or replacing a file changes them, and the change time cannot be
// set back. The order of the calls is part of the digest.
class StampDigest {
public:
    StampDigest();

    void addBytes(QByteArrayView bytes);
    // The stamp of path (followed through symlinks, as it is read), or that
    // it is missing.
    void addStamp(const QString& path);
    // The names in folder, sorted: a name added, removed or renamed changes
    // the digest at once, whatever the clock's resolution; what is written
    // into a file in place does not.
    void addNames(const QString& folder);
    // The stamps of every entry of folder, in the order of their names;
    // given stamps, also kept there by name, for a reader that would look at
    // them all again just after.
    void addFolder(const QString& folder, FolderStamps* stamps = nullptr);
    // The same for every folder below it, depth first in name order.
    void addTree(const QString& folder);

    QByteArray result() const; // hex

private:
    enum class Depth { Names, Stamps, Tree };
    void add(const QString& folder, Depth depth, FolderStamps* stamps = nullptr);

    QCryptographicHash hash_;
};

} // namespace mapview
