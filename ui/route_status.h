#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace mapview {

class MapSession;

// A status line's part for the route the session follows: where its next
// exit leads and what it needs, and a button that drops it; once it is lost
// or arrived, that, until the next map. Hidden otherwise.
class RouteStatus : public QWidget {
    Q_OBJECT
public:
    explicit RouteStatus(MapSession& session, QWidget* parent = nullptr);

    QLabel* text() const { return text_; }
    QToolButton* stopButton() const { return stop_; }

private:
    void follow();

    MapSession& session_;
    QLabel* text_ = nullptr;
    QToolButton* stop_ = nullptr;
};

// Adds to a context menu what the followed route offers there: its line and
// "Прекратить"; nothing while none is followed.
void AddRouteActions(QMenu& menu, MapSession& session);

} // namespace mapview
