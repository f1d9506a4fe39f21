#pragma once

#include "ui/viewer_settings.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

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
// main window is made at once, the others from a table of views when first
// asked for, and every window gets every shortcut of the session (its
// windows, back and forward, a folder to open), so that each works in any of
// them, and the mouse's back and forward buttons too. The windows are owned
// here in the order they were made and destroyed in the reverse one, the main
// window last; closing the main window closes the others. A new view is a
// file of its own plus one row of the table in session_windows.cpp.
class SessionWindows : public QObject {
    Q_OBJECT
public:
    // One view of the table: how its action reads and is reached, where its
    // place is kept, and how it is made and opened.
    struct View {
        QString Title;
        QList<QKeySequence> Keys;
        QString PlaceKey; // the settings' name for its place on screen
        WindowPlaceKeeper::Keep Keep = WindowPlaceKeeper::Keep::PositionAndSize;
        const QMetaObject* Type = nullptr;
        std::function<std::unique_ptr<QWidget>(SessionWindows&)> Make;
        // Shows it in front, as its own open() does.
        std::function<void(QWidget&)> Open;
    };

    explicit SessionWindows(MapSession& session, QObject* parent = nullptr);
    ~SessionWindows() override;

    MapSession& session() const { return session_; }
    Form1& main() const { return *main_; }

    // A window of the table's kind T; null until first opened.
    template <typename T>
    T* window() const
    {
        return static_cast<T*>(made(&T::staticMetaObject));
    }
    // Opens the window of kind T, or raises it when it is open.
    template <typename T>
    void show()
    {
        showView(&T::staticMetaObject);
    }
    // The same for the views callers name most.
    WholeMapWindow* wholeMap() const;
    AtlasWindow* atlas() const;
    SearchWindow* search() const;
    WorldMapWindow* worldMap() const;
    void showWholeMap();
    void showAtlas();
    void showSearch();
    void showWorldMap();
    // Opens in this session the windows the other session has open, so that
    // a new folder shows in every window the old one showed in.
    void openAsIn(const SessionWindows& other);

    // The actions every window's context menu lists, with their shortcuts:
    // the views, back and forward, the folders.
    const QList<QAction*>& menuActions() const { return menuActions_; }
    // The same, as adopted by a window of the session; empty for another.
    static QList<QAction*> menuActionsOf(const QWidget& window);
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }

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
    QWidget* made(const QMetaObject* type) const;
    void showView(const QMetaObject* type);
    void showView(std::size_t row);
    QAction* addAction(const QString& text, const QList<QKeySequence>& keys, std::function<void()> triggered);
    // Gives a window of the session every shortcut of the session.
    void adopt(QWidget& window);
    bool isOurs(const QWidget* window) const;

    MapSession& session_;
    std::vector<View> views_;
    QList<QAction*> actions_;
    QList<QAction*> menuActions_;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    // Every window made, the main window first; none the child of another.
    std::vector<std::unique_ptr<QWidget>> windows_;
    // The window of each view, in the table's order; null until made.
    std::vector<QWidget*> byView_;
    Form1* main_ = nullptr;
    FolderChooser chooseFolder_;
    QMenu* recentFolders_ = nullptr;
};

} // namespace mapview
