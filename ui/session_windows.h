#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QWidget;

namespace mapview {

class AtlasWindow;
class Form1;
class SearchWindow;
class MapSession;
class WholeMapWindow;
class WorldMapWindow;

// The windows of one session, and the one place that knows them all: the
// main window is made at once, the others when first asked for, and every
// window gets every shortcut of the session, so that each works in any of
// them. Closing the main window closes the others. A new window is one file
// of its own plus its lines here: a member, an action, a show function.
class SessionWindows : public QObject {
    Q_OBJECT
public:
    explicit SessionWindows(MapSession& session, QObject* parent = nullptr);
    ~SessionWindows() override;

    MapSession& session() const { return session_; }
    Form1& main() const { return *main_; }
    // Null until first opened.
    WholeMapWindow* wholeMap() const { return wholeMap_.get(); }
    AtlasWindow* atlas() const { return atlas_.get(); }
    SearchWindow* search() const { return search_.get(); }
    WorldMapWindow* worldMap() const { return worldMap_.get(); }

    // Each opens its window, or raises it when it is open.
    void showWholeMap();
    void showAtlas();
    void showSearch();
    void showWorldMap();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addAction(const QString& text, const QList<QKeySequence>& keys, void (SessionWindows::*show)());
    // Gives a window of the session every shortcut of the session.
    void adopt(QWidget& window);

    MapSession& session_;
    QList<QAction*> actions_;
    // Top-level windows of their own, none the child of another.
    std::unique_ptr<Form1> main_;
    std::unique_ptr<WholeMapWindow> wholeMap_;
    std::unique_ptr<AtlasWindow> atlas_;
    std::unique_ptr<SearchWindow> search_;
    std::unique_ptr<WorldMapWindow> worldMap_;
};

} // namespace mapview
