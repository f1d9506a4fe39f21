#include "ui/whole_map_window.h"

#include "ui/map_session.h"
#include "ui/route_status.h"
#include "ui/whole_map_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mapview {

WholeMapWindow::WholeMapWindow(MapSession& session, QWidget* parent) : QWidget(parent, Qt::Window), session_(session)
{
    setObjectName(QStringLiteral("WholeMapWindow"));
    setWindowTitle(tr("Вся карта"));
    view_ = new WholeMapView(session_, this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLine"));
    status_->setTextFormat(Qt::PlainText);
    // A fixed height: a text that changes on every mouse move must not ask
    // the layout to run again.
    status_->setFixedHeight(status_->fontMetrics().height() + 4);
    status_->setContentsMargins(4, 0, 4, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);
    route_ = new RouteStatus(session_, this);
    layout->addWidget(route_);

    connect(view_, &WholeMapView::cursorMoved, this, [this](QPoint pixel) {
        pointer_ = QString::number(pixel.x()) + QLatin1Char(':') + QString::number(pixel.y());
        showStatus();
    });
    connect(view_, &WholeMapView::zoomChanged, this, &WholeMapWindow::showStatus);
    // The standard zoom keys besides Plus and Minus, which the view takes.
    auto* zoomIn = new QAction(tr("Крупнее"), this);
    zoomIn->setShortcuts(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, view_, [this] { view_->zoomIn(); });
    auto* zoomOut = new QAction(tr("Мельче"), this);
    zoomOut->setShortcuts(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, view_, [this] { view_->zoomOut(); });
    addActions({zoomIn, zoomOut});

    // A closed window renders nothing; opening it renders the map then.
    connect(&session_, &MapSession::mapShown, this, [this] {
        if (isVisible())
            showShownMap();
    });
    connect(&session_, &MapSession::plainChanged, this, [this] {
        if (isVisible())
            showShownMap();
    });
    connect(&session_, &MapSession::markerRevealed, view_, &WholeMapView::reveal);
    connect(&session_, &MapSession::pointRevealed, view_, &WholeMapView::revealPoint);
    showStatus();
}

void WholeMapWindow::showShownMap()
{
    if (!session_.shownNumber()) {
        setWindowTitle(tr("Вся карта"));
        view_->clear();
        return;
    }
    setWindowTitle(tr("%1 — вся карта").arg(session_.shownMap().Texts.CatalogueLine));
    view_->showMap(palette().color(QPalette::Window).rgb());
}

void WholeMapWindow::open()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    showShownMap();
    // The map at 1:1 needs no scroll bars in a window of its size; the map
    // shown now decides it, whatever size the window had for another.
    const QSize map = view_->renderingSize().isEmpty() ? QSize(400, 300) : view_->renderingSize();
    const int frame = 2 * view_->frameWidth();
    const int route = route_->isVisibleTo(this) ? route_->sizeHint().height() : 0;
    const QSize whole = map + QSize(frame, frame + status_->height() + route);
    QSize room = whole;
    if (const QScreen* where = screen()) {
        // The window manager's frame takes its part of the screen too; it is
        // known once the window has been shown.
        room = where->availableGeometry().size() - (frameGeometry().size() - geometry().size());
    }
    const bool fits = whole.width() <= room.width() && whole.height() <= room.height();
    resize(whole.boundedTo(room));
    show();
    view_->setFocus();
    view_->setZoom(fits ? 1 : WholeMapView::kFit);
    view_->horizontalScrollBar()->setValue(0);
    view_->verticalScrollBar()->setValue(0);
    // Revealed while the window was closed, as a search result is.
    view_->centreOnRevealed();
    raise();
    activateWindow();
}

void WholeMapWindow::closeEvent(QCloseEvent* event)
{
    // Nothing is kept for a window nobody sees; opening it renders again.
    view_->clear();
    pointer_.clear();
    showStatus();
    QWidget::closeEvent(event);
}

void WholeMapWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WholeMapWindow::showStatus()
{
    const QString zoom = ZoomText(view_->zoom());
    status_->setText(pointer_.isEmpty() ? zoom : pointer_ + QStringLiteral("   ") + zoom);
}

} // namespace mapview
