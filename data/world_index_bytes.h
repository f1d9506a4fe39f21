#pragma once

#include "data/world_index.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <stop_token>

namespace mapview {

// A world index as bytes, for keeping it between runs on this machine: the
// next build starts from it and reads only the maps whose files changed,
// which on a world of ten thousand maps is most of a run's time saved.
// The layout is this program's own and this machine's (native byte order,
// file stamps of this file system); bytes written by another layout, cut
// short, or damaged anywhere read as nothing, never as part of an index.
QByteArray WorldIndexBytes(const WorldIndex& index);
// Finished, as BuildWorldIndex returns it; MapsRead is 0. Nothing once stop
// is requested, which is looked at before each map.
std::optional<WorldIndex> WorldIndexFromBytes(QByteArrayView bytes, std::stop_token stop = {});

} // namespace mapview
