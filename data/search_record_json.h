#pragma once

#include "data/world_search.h"

#include <QJsonObject>

namespace mapview {

class WorldIndex;

// A search result as `--find --json` prints it, without its steps: map,
// index, x, y and the record's figures as stored, under the names the
// command line documents.
QJsonObject SearchRecordJson(const WorldIndex& index, SearchSubject what, const SearchHit& hit);

} // namespace mapview
