#pragma once

#include "data/disk_cache.h"
#include "data/world_graph.h"
#include "graph/graph_layout.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace mapview {

// Layouts of whole worlds kept between runs, so that reopening a world that
// did not change draws it at once instead of laying it out again: seconds
// for ten thousand maps. An entry is kept per place (a data folder) in a
// DiskCache, whose entries check themselves (a damaged or short file reads
// as a miss), and is used only for the graph it was made of: the key is a
// hash of the graph's nodes, labels and edges and of the layout's settings,
// so a changed world, or a program that lays out differently, lays out
// again and rewrites the entry in place. Thread-safe.
class LayoutCache {
public:
    static constexpr qint64 kDefaultLimitBytes = qint64(256) << 20;

    explicit LayoutCache(std::shared_ptr<DiskCache> store = std::make_shared<DiskCache>(DefaultFolder(),
                                                                                        kDefaultLimitBytes));

    // Under the user's cache folder ($XDG_CACHE_HOME): mapviewer/layouts.
    static QString DefaultFolder();

    // What a layout of graph with these settings is filed under: 32 bytes.
    // settings names everything besides the graph that moves a node.
    static QByteArray Key(const WorldGraph& graph, QByteArrayView settings);

    std::optional<GraphLayout> get(const QString& place, const QByteArray& key);
    bool put(const QString& place, const QByteArray& key, const GraphLayout& layout);

    DiskCache& store() { return *store_; }

    // A layout as bytes and back; nothing when the bytes do not describe
    // one. The result of Decode is indexed.
    static QByteArray Encode(const GraphLayout& layout);
    static std::optional<GraphLayout> Decode(QByteArrayView bytes);

private:
    std::shared_ptr<DiskCache> store_;
};

} // namespace mapview
