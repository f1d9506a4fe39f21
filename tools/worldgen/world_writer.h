#pragma once

#include "tools/worldgen/world_builder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace mapview {

// A file of the sample world: its path below the world's root, and its bytes.
struct WorldFile {
    QString Path;
    QByteArray Bytes;
};

// The world laid out as the game keeps it: maps/ with the per-map files, and
// tga/items/ with the item database and pictures, which the viewer looks for
// next to the folder it runs from.
QList<WorldFile> WorldFiles(const BuiltWorld& world);

// Builds the world and writes it below root; false when a file could not be
// written.
bool WriteWorld(const QString& root);

} // namespace mapview
