#pragma once

#include <QObject>

namespace mapview {

class ThumbnailCache;
class WorldLayoutJob;

// The world map's work outside its window, made by the session when the
// window first asks and ended with it: layouts (neighbourhoods on a pool, the
// whole world by a child process, kept on disk under
// $XDG_CACHE_HOME/mapviewer/layouts) and thumbnails (kept under
// $XDG_CACHE_HOME/mapviewer/pictures). No widget.
class WorldMapWork : public QObject {
    Q_OBJECT
public:
    explicit WorldMapWork(QObject* parent = nullptr);
    ~WorldMapWork() override;

    WorldLayoutJob& layouts() { return *layouts_; }
    ThumbnailCache& thumbnails() { return *thumbnails_; }

private:
    WorldLayoutJob* layouts_;
    ThumbnailCache* thumbnails_;
};

} // namespace mapview
