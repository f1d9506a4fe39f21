/*
 * Shows the session's whole map, scrolled and zoomed, and turns mouse events into marker hits and
 * map pixels. At 1:1 and above, painting draws the exposed part of rendering_ and copies it; below
 * 1:1 it copies from a reduced picture, made once for a zoom and kept in reduced_. Three kinds of
 * coordinates meet here: map pixels, content pixels (map pixels times the zoom) and viewport
 * pixels (content pixels less offset()). The markers, the route and the revealed place stay in the
 * session and are read afresh at each paint, so a change to the route needs just a repaint. A
 * mouse event may belong to a drag or to pointer_, and the handlers decide which.
 */
#include "ui/whole_map_view.h"

#include "scene/hover_texts.h"
#include "scene/map_rendering.h"
#include "scene/route_ring.h"
#include "ui/map_session.h"
#include "ui/route_status.h"
#include "ui/session_windows.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mapview {

namespace {

// Rounds down below zero too, where a plain conversion to int would round towards it: at zoom 2,
// content pixel -1 gives -0.5 and so map pixel -1, outside the map, and not pixel 0.
int ScaledDown(int value, double zoom)
{
    return int(std::floor(value * zoom));
}

// Compares exactly, which holds for a zoom taken from the table itself; one worked out to fit a
// window matches just by chance.
bool IsStep(double zoom)
{
    return std::find(std::begin(Zoomable::kSteps), std::end(Zoomable::kSteps), zoom) != std::end(Zoomable::kSteps);
}

} // namespace

WholeMapView::WholeMapView(MapSession& session, QWidget* parent)
    : ZoomableView(kRange, parent), session_(session), pointer_(session)
{
    setObjectName(QStringLiteral("WholeMapView"));
    // The map fills its window; the map's top-left pixel is the window's.
    setFrameShape(QFrame::NoFrame);
    // Qt no longer clears the viewport before a paint, so paintEvent() has to cover every exposed
    // pixel, also beyond the map.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    const auto repaint = [this] { viewport()->update(); };
    connect(&session_, &MapSession::routeStarted, this, repaint);
    connect(&session_, &MapSession::routeAdvanced, this, repaint);
    connect(&session_, &MapSession::routeLost, this, repaint);
    connect(&session_, &MapSession::routeArrived, this, repaint);
    connect(&session_, &MapSession::routeStopped, this, repaint);
}

// Takes over the map the session shows now, and has to be called again when that changes. The
// plain state and the background are copied, so that later painting and hit tests agree with the
// image made here even if the session's setting changes.
void WholeMapView::showMap(QRgb background)
{
    const LoadedMap& map = session_.shownMap();
    const bool plain = session_.plain();
    plain_ = plain;
    background_ = background;
    RenderOptions options;
    options.Marks = options.ArrivalRing = options.ExitSquares = !plain;
    options.Background = background;
    options.MinimumSize = kCanvasSize;
    // Nothing is drawn yet: the paint draws what it shows. The image keeps
    // its memory from load to load when the size stays, and the marks come
    // sorted by the session's marker index, which has the rendering's size.
    rendering_.start(map, options, &session_.markers().tiles());
    // The image without exit squares is made again when a zoom below 1:1
    // asks for it; the map it was made from is let go of now, so that its
    // picture's memory can take a later map's.
    if (std::exchange(baseStarted_, false))
        base_.release();
    // These pictures were reduced from the map before, and their zooms would match the new one's.
    reduced_.clear();
    pointer_.cancelPress();

    contentResized();
    // A traveller looks for where they arrive; any other map starts at its
    // top-left corner, as the canvas shows it.
    QPoint start(0, 0);
    // Half a pixel more aims at the pixel's middle, and adding offset() turns viewport into
    // content pixels. At zoom 1 in a 640 by 480 viewport, an arrival at (500, 300) gives a start
    // of (180, 60). The scroll bars hold the value to their range, so an arrival near an edge is
    // shown off centre.
    if (map.Arrival && !plain)
        start = toViewport(QPointF(*map.Arrival) + QPointF(0.5, 0.5)) + offset() -
            QPoint(viewport()->width() / 2, viewport()->height() / 2);
    horizontalScrollBar()->setValue(start.x());
    verticalScrollBar()->setValue(start.y());
    viewport()->update();
}

// Just scrolls: the frame around the marker is painted from the session's revealed marker, not
// from hit. Does nothing for a marker without an area, on a plain map or without a map.
void WholeMapView::reveal(MarkerHit hit)
{
    const QRect area = session_.markers().areaOf(hit);
    if (area.isEmpty() || plain_ || rendering_.size().isEmpty())
        return;
    centreOn(QPointF(area.center()) + QPointF(0.5, 0.5));
    viewport()->update();
}

void WholeMapView::revealPoint(QPoint mapPixel)
{
    if (rendering_.size().isEmpty() || plain_)
        return;
    centreOn(QPointF(mapPixel) + QPointF(0.5, 0.5));
    viewport()->update();
}

// The session may have a revealed marker while this view has no map or a plain one; nothing is
// framed then.
MarkerHit WholeMapView::revealed() const
{
    return plain_ || rendering_.size().isEmpty() ? MarkerHit() : session_.revealedMarker();
}

std::optional<QPoint> WholeMapView::revealedPoint() const
{
    return plain_ || rendering_.size().isEmpty() ? std::nullopt : session_.revealedPoint();
}

// A marker goes before a point when the session has both.
void WholeMapView::centreOnRevealed()
{
    if (const MarkerHit hit = session_.revealedMarker())
        reveal(hit);
    else if (const std::optional<QPoint> point = session_.revealedPoint())
        revealPoint(*point);
}

// The offset taken off by toViewport() is added again, so the result does not depend on where the
// view is scrolled.
void WholeMapView::centreOn(QPointF mapPoint)
{
    centreOnContent(QPointF(toViewport(mapPoint) + offset()));
}

void WholeMapView::clear()
{
    rendering_.clear();
    base_.clear();
    baseStarted_ = false;
    reduced_.clear();
    pointer_.cancelPress();
    contentResized();
}

// Draws whatever painting has not drawn yet, so the first call on a large map can cost much more
// than a paint. The reference is to the view's own image, which the next showMap() starts anew.
const QImage& WholeMapView::rendering() const
{
    rendering_.complete();
    return rendering_.image();
}

bool WholeMapView::hasMarkers() const
{
    const MarkerIndex& markers = session_.markers();
    return !plain_ && !rendering_.size().isEmpty() && (markers.monsterCount() > 0 || markers.exitCount() > 0);
}

// Finds or makes the picture for the current zoom. Making one removes and adds entries in
// reduced_, so use the reference before the next call.
WholeMapView::Reduced& WholeMapView::reduced()
{
    for (Reduced& level : reduced_) {
        if (level.Zoom == zoom())
            return level;
    }
    // Fitted zooms change with every resize; only the steps are worth keeping.
    std::erase_if(reduced_, [](const Reduced& level) { return !IsStep(level.Zoom); });
    Reduced& level = reduced_.emplace_back();
    level.Zoom = zoom();
    // Scaled to exactly the content's size, whatever rounding does to the proportions, so that
    // painting can copy from it pixel for pixel. The exit squares are left out here and drawn
    // afterwards, because scaling would shrink them with the map.
    level.Picture = withoutExitSquares().scaled(contentSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!plain_) {
        // As the marker index finds them: an exit wholly off the map, which
        // 1:1 does not show, is not drawn at its least size either.
        for (const ExitEntry& exit : rendering_.map().Exits.Entries) {
            if (ExitMarkerArea(exit).intersects(QRect(QPoint(0, 0), rendering_.size())))
                DrawExitSquare(level.Picture, exitArea(ExitMarkerArea(exit).topLeft()));
        }
    }
    return level;
}

// The second full image is made at the first zoom below 1:1 and serves all the reduced levels
// until showMap() or clear() resets baseStarted_. It takes the same background and least size as
// rendering_, so that the two differ by no more than what is drawn on them.
const QImage& WholeMapView::withoutExitSquares()
{
    // A plain map has no exit squares to leave out.
    if (plain_)
        return rendering();
    if (!baseStarted_) {
        RenderOptions options;
        options.Background = background_;
        options.MinimumSize = kCanvasSize;
        options.ExitSquares = false;
        base_.start(rendering_.map(), options, &rendering_.tiles());
        baseStarted_ = true;
    }
    base_.complete();
    return base_.image();
}

MarkerHit WholeMapView::hitAt(QPoint viewportPoint)
{
    if (!hasMarkers())
        return {};
    // Tested in content pixels with the zoom, not in map pixels, since markers have a least size
    // on screen and can cover more than their map area.
    return session_.markers().atZoomed(viewportPoint + offset(), zoom());
}

// The way back from toViewport(): at zoom 2, scrolled 10 to the right, viewport x 5 is content x
// 15 and map pixel 7. Points beside the map give nothing.
std::optional<QPoint> WholeMapView::mapPixelAt(QPoint viewportPoint) const
{
    const QPoint p = viewportPoint + offset();
    const QPoint pixel(ScaledDown(p.x(), 1 / zoom()), ScaledDown(p.y(), 1 / zoom()));
    if (!QRect(QPoint(0, 0), rendering_.size()).contains(pixel))
        return std::nullopt;
    return pixel;
}

// Rounds before taking off the offset, so a map point keeps its distance to the others on screen
// while the view scrolls.
QPoint WholeMapView::toViewport(QPointF mapPoint) const
{
    return QPoint(int(std::floor(mapPoint.x() * zoom())), int(std::floor(mapPoint.y() * zoom()))) - offset();
}

// In content pixels, like exitArea(): callers that draw on the viewport have to take off offset(),
// while reduced() draws on a picture that has none.
QRect WholeMapView::monsterArea(QPoint topLeft) const
{
    return ZoomedMonsterArea(QRect(topLeft, QSize(MonsterMarker::kSize, MonsterMarker::kSize)), zoom());
}

QRect WholeMapView::exitArea(QPoint topLeft) const
{
    return ZoomedExitArea(QRect(topLeft, QSize(ExitMarker::kSize, ExitMarker::kSize)), zoom());
}

QRect WholeMapView::exitSquareOnScreen(QPoint exitTopLeft) const
{
    return exitArea(exitTopLeft).translated(-offset());
}

QRect WholeMapView::markerOnScreen(MarkerHit hit) const
{
    const QRect area = session_.markers().areaOf(hit);
    if (area.isEmpty())
        return {};
    if (hit.isExit())
        return exitSquareOnScreen(area.topLeft());
    return monsterArea(area.topLeft()).translated(-offset());
}

void WholeMapView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const double zoom = this->zoom();
    const QRect exposed = event->rect();
    const QRect content(-offset(), contentSize());
    // Where the map does not reach, the background is painted by hand, as Qt does not clear the
    // viewport.
    if (!content.contains(exposed)) {
        for (const QRect& strip : QRegion(exposed).subtracted(QRegion(content)))
            painter.fillRect(strip, QColor::fromRgb(background_));
    }
    const QRect part = exposed.intersected(content);
    if (part.isEmpty())
        return;
    const QPoint source = part.topLeft() + offset();
    if (zoom == 1) {
        // The part must be drawn before it is copied, since rendering_ holds just what was asked
        // of it so far.
        rendering_.draw(QRect(source, part.size()));
        painter.drawImage(part.topLeft(), rendering_.image(), QRect(source, part.size()));
    } else if (zoom < 1) {
        painter.drawImage(part.topLeft(), reduced().Picture, QRect(source, part.size()));
    } else {
        // Whole map pixels around the exposed part, each a sharp block.
        const int left = ScaledDown(source.x(), 1 / zoom);
        const int top = ScaledDown(source.y(), 1 / zoom);
        // The right and bottom edges round up where left and top round down. At zoom 2, content 15
        // to 25 needs map pixels 7 to 13, painted at 14 to 26; what sticks out is clipped. The
        // limit keeps the rounding from reading past the image.
        const int right = std::min(rendering_.size().width(), int(std::ceil((source.x() + part.width()) / zoom)));
        const int bottom = std::min(rendering_.size().height(), int(std::ceil((source.y() + part.height()) / zoom)));
        const QRectF target(QPointF(left * zoom, top * zoom) - QPointF(offset()),
                            QSizeF((right - left) * zoom, (bottom - top) * zoom));
        // Smoothing would blend neighbouring map pixels and blur the blocks' edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        rendering_.draw(QRect(left, top, right - left, bottom - top));
        painter.drawImage(target, rendering_.image(), QRectF(left, top, right - left, bottom - top));
    }
    // The ring goes round the square as it is sized on screen, which is not always the map's size
    // times the zoom.
    if (const std::optional<RouteStep> next = session_.nextRouteStep(); next && !plain_)
        PaintRouteRing(painter, exitSquareOnScreen(ExitMarkerArea(next->Entry).topLeft()));
    const MarkerHit revealedMarker = revealed();
    const std::optional<QPoint> revealedAt = revealedPoint();
    if (revealedMarker || revealedAt) {
        // A frame in two colours, seen on dark and light ground alike. A
        // point is framed as a monster standing there would be.
        const QRect marker = revealedMarker
            ? markerOnScreen(revealedMarker)
            : monsterArea(*revealedAt - QPoint(MonsterMarker::kSize / 2, MonsterMarker::kSize / 2))
                  .translated(-offset());
        painter.setPen(QPen(Qt::white, 3));
        // drawRect() puts its far edges one pixel beyond the rectangle, hence 4 against 5: round a
        // marker on pixels 100 to 109 the lines run at 95 and 114, five away on both sides. The
        // wide white line goes first, so that the thin black one lies in its middle.
        painter.drawRect(marker.adjusted(-5, -5, 4, 4));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(marker.adjusted(-5, -5, 4, 4));
    }
}

void WholeMapView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    AddRouteActions(menu, session_);
    menu.addActions(SessionWindows::menuActionsOf(*window()));
    // exec() runs its own event loop. A folder chosen from this menu replaces the session while
    // this method is still running, which is why Viewer deletes the old windows later.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void WholeMapView::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels already painted, so that just the strip coming into view is painted again.
    // Whatever is painted has to move with the map for this to work, as the ring and the frame do.
    viewport()->scroll(dx, dy);
}

bool WholeMapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const MarkerHit hit = hitAt(help->pos());
        const QString text = MarkerToolTip(session_.markers(), hit, true);
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The conversion escapes the text, so that a "<" in it is not read as markup. The
            // marker's rectangle makes Qt hide the tip once the pointer leaves it.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), viewport(), markerOnScreen(hit));
        }
        return true;
    }
    return ZoomableView::viewportEvent(event);
}

void WholeMapView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragTo(at))
        return;
    const MarkerHit hit = hitAt(at);
    const std::optional<QPoint> pixel = mapPixelAt(at);
    // Sent for bare ground alone; over a marker, or beside the map, just pointer_ is told.
    if (!hit && pixel)
        emit cursorMoved(*pixel);
    pointer_.moved(hit, pixel);
}

void WholeMapView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // pointer_ is asked first, so a press it takes never starts a drag; other buttons than the
    // left do not drag either.
    if (pointer_.pressed(event->button(), hitAt(at)) || event->button() != Qt::LeftButton)
        return;
    pressForDrag(at);
}

void WholeMapView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release that ends a drag must not count as a click, so pointer_ forgets the press and does
    // not hear of the release.
    if (event->button() == Qt::LeftButton && pressedForDrag() && releaseDrag()) {
        pointer_.cancelPress();
        return;
    }
    pointer_.released(event->button(), hitAt(event->position().toPoint()));
}

void WholeMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    pointer_.doubleClicked(event->button(), hitAt(event->position().toPoint()));
    event->accept();
}

} // namespace mapview
