#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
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
    // Opens in this session the windows the other session has open, so that
    // a new folder shows in every window the old one showed in.
    void openAsIn(const SessionWindows& other);

    // Asks for a folder and reports it with folderChosen.
    void chooseFolder();
    // Asks for a folder; a seam so tests need no dialog. It gets the folder
    // to start in and answers the chosen one, empty for none.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    // The canvas menu's recent folders, filled from the settings as it opens.
    QMenu* recentFoldersMenu() const { return recentFolders_; }

signals:
    // The player chose a folder to open, by the dialog or the recent folders.
    void folderChosen(const QString& folder);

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
    FolderChooser chooseFolder_;
    QMenu* recentFolders_ = nullptr;
};

} // namespace mapview
