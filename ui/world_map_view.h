#pragma once

#include "data/map_files.h"
#include "graph/graph_layout.h"

#include "ui/zoomable_view.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <optional>

namespace mapview {

// A laid-out world graph, painted by the widget itself and scrolled and
// zoomed as the whole-map view is: boxes or thumbnails for maps, Bézier edges
// with arrowheads. Hit tests go through the layout's grids, so a pointer move
// costs the same over ten maps or ten thousand.
class WorldMapView : public ZoomableView {
    Q_OBJECT
public:
    static constexpr Zoomable kRange{1.0 / 16, 4};

    // What the view draws of each node besides its place; rows as in the
    // layout's Nodes.
    struct NodeLook {
        QString Label;
        bool Dashed = false; // no picture to show
    };

    explicit WorldMapView(QWidget* parent = nullptr);

    // The graph to show; edges dashed where dashedEdges says so (rows as in
    // the layout's Edges). Thumbnails are drawn in the nodes when wanted.
    void setGraph(GraphLayout layout, QList<NodeLook> nodes, QList<bool> dashedEdges, bool thumbnails);
    void clear();
    const GraphLayout& layout() const { return layout_; }
    bool hasGraph() const { return !layout_.Nodes.isEmpty(); }
    void setThumbnail(MapNumber map, const QImage& picture);

    // The map drawn bold, and the one chosen by the search.
    void setHighlighted(std::optional<MapNumber> map);
    void setSelected(std::optional<MapNumber> map);
    std::optional<MapNumber> selected() const { return selected_; }
    // Maps of a route, in order; its edges are drawn along.
    void setRoute(QList<MapNumber> maps);
    const QList<MapNumber>& route() const { return route_; }
    // Scrolls so that the node is in the middle of the view.
    void centreOn(MapNumber map);

    // Tooltip texts, plain, for a row of the layout's Nodes or Edges.
    std::function<QString(int node)> nodeTooltip;
    std::function<QString(int edge)> edgeTooltip;

    // Layout point <-> viewport point.
    QPointF toLayout(QPointF viewportPoint) const;
    QPoint toViewport(QPointF layoutPoint) const;
    // Where a map's node is on screen; none when not in the graph.
    std::optional<QPoint> nodeOnScreen(MapNumber map) const;
    // The node row under a viewport point, or -1; the edge row likewise.
    int nodeAt(QPoint viewportPoint) const;
    int edgeAt(QPoint viewportPoint) const;
    std::optional<MapNumber> hovered() const { return hovered_; }

signals:
    void nodeClicked(mapview::MapNumber map);
    // The pointer entered a node, or left every node (none).
    void nodeHovered(std::optional<mapview::MapNumber> map);

protected:
    QSizeF unzoomedSize() const override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(std::optional<MapNumber> map);
    bool routeHas(MapNumber a, MapNumber b) const;

    GraphLayout layout_;
    QList<NodeLook> looks_;
    QList<bool> dashedEdges_;
    QList<QRectF> edgeBounds_; // per edge, its control points' bounds in layout points
    bool thumbnails_ = false;
    QHash<MapNumber, QImage> pictures_;
    std::optional<MapNumber> highlighted_;
    std::optional<MapNumber> selected_;
    std::optional<MapNumber> hovered_;
    QList<MapNumber> route_;
};

} // namespace mapview
