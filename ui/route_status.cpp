/*
 * Shows the session's route line with a stop button, and offers the same two things in a context
 * menu. The widget keeps no copy of the route: the session's signals connected here all lead to
 * follow(), which reads the text and the target afresh, so it does not matter which signal came or
 * in what order. Stopping goes to the session, whose signal then brings the widget up to date.
 */
#include "ui/route_status.h"

#include "ui/map_session.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>

namespace mapview {

RouteStatus::RouteStatus(MapSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("RouteStatus"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("RouteText"));
    text_->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long route line cannot widen the window; the label takes what
    // the button leaves.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stop_ = new QToolButton(this);
    stop_->setObjectName(QStringLiteral("StopRoute"));
    stop_->setText(tr("Прекратить"));
    stop_->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(stop_);

    connect(stop_, &QToolButton::clicked, &session_, &MapSession::stopRoute);
    connect(&session_, &MapSession::routeStarted, this, &RouteStatus::follow);
    connect(&session_, &MapSession::routeAdvanced, this, &RouteStatus::follow);
    connect(&session_, &MapSession::routeLost, this, &RouteStatus::follow);
    connect(&session_, &MapSession::routeArrived, this, &RouteStatus::follow);
    connect(&session_, &MapSession::routeStopped, this, &RouteStatus::follow);
    // What became of a route is said until the next map.
    connect(&session_, &MapSession::mapShown, this, &RouteStatus::follow);
    // Takes up a route that was already being followed before this widget existed.
    follow();
}

void RouteStatus::follow()
{
    const QString text = session_.routeText();
    text_->setText(text);
    // A long line is cut by the window; the tooltip holds it whole.
    text_->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text));
    // The button goes by the target and the whole widget by the text, so a route that has ended
    // can leave its line standing without a button.
    stop_->setVisible(session_.routeTarget().has_value());
    setVisible(!text.isEmpty());
}

void AddRouteActions(QMenu& menu, MapSession& session)
{
    if (!session.routeTarget())
        return;
    QString text = session.routeText();
    // A single & in a menu text marks a shortcut letter; doubled, it shows as itself. The entry is
    // disabled because it is only there to be read.
    if (!text.isEmpty())
        menu.addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")))->setEnabled(false);
    QObject::connect(menu.addAction(QCoreApplication::translate("RouteStatus", "Прекратить маршрут")),
                     &QAction::triggered, &session, &MapSession::stopRoute);
    menu.addSeparator();
}

} // namespace mapview
