#pragma once

#include "site/site_json.h"
#include "site/site_writer.h"
#include "tests/support/landscape_world.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>

namespace mapview {

// The landscape of tests/support with titles, monsters, hidden objects and
// items on its maps, so that every file of the site has something to show.
inline void WriteSiteWorld(const TestWorld& world, const QString& title1 = QStringLiteral("Деревня"),
                           const QString& itemName = QStringLiteral("Ключ"))
{
    WriteLandscapeWorld(world);
    QList<ExitEntry> exits1 = LandscapePieces()[0].Exits;
    exits1.append(Exit(30, 30, 4, 20, 20, 1, 15)); // needs item 1 and level 15
    exits1.append(Exit(40, 40, 2, 10, 10, 2));     // item 2: no picture file
    QImage picture(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x)
            picture.setPixel(x, y, LandscapePixel(x, y));
    }
    world.addMap(1,
                 {.Picture = picture,
                  .Title = title1,
                  .HiddenObjects = QList<HiddenObject>{{5, 6}, {50, 60}},
                  .Monsters = QList<MonsterEntry>{Monster(1, 20, 20, 7), Monster(3, 22, 21, 9, 1)},
                  .Exits = exits1});
    world.addMap(2, {.Title = QStringLiteral("Лес")});
    world.writeItems({{itemName, QStringLiteral("Открывает дверь"), 4}, {QStringLiteral("Камень"), QString(), 9}});
    world.writeItemPicture(4, GradientPicture(12, 10));
}

// A fake of Debian's libjs-leaflet: the files the writer copies.
struct FakeLeaflet {
    QTemporaryDir Dir;
    FakeLeaflet()
    {
        QDir().mkpath(Dir.filePath(QStringLiteral("leaflet/images")));
        WriteFileBytes(Dir.filePath(QStringLiteral("leaflet/leaflet.js")), "var L = {};\n");
        WriteFileBytes(Dir.filePath(QStringLiteral("leaflet/leaflet.css")), ".leaflet {}\n");
        WriteFileBytes(Dir.filePath(QStringLiteral("leaflet/images/marker-icon.png")), "png");
        WriteFileBytes(Dir.filePath(QStringLiteral("copyright")), "BSD-2-Clause\n");
    }
    void apply(SiteOptions& options) const
    {
        options.LeafletFolder = Dir.filePath(QStringLiteral("leaflet"));
        options.LeafletLicence = Dir.filePath(QStringLiteral("copyright"));
    }
};

// Every file below root by relative path, with its bytes' hash.
inline QMap<QString, QByteArray> ContentTree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        tree.insert(QDir(root).relativeFilePath(path),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return tree;
}

// Every file below root by relative path, with its modification time.
inline QMap<QString, QDateTime> TimeTree(const QString& root)
{
    QMap<QString, QDateTime> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(root).relativeFilePath(path), QFileInfo(path).lastModified());
    }
    return tree;
}

// Sets every file below root to one time long ago, so that a file written
// again shows however fast the run.
inline void AgeFiles(const QString& root)
{
    const QDateTime past = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadWrite);
        file.setFileTime(past, QFileDevice::FileModificationTime);
    }
}

// The JSON of a data file, without its mapviewerData("key", ...); wrapper.
inline QJsonDocument DataJson(const QByteArray& file, const QString& key)
{
    const QByteArray head = "mapviewerData(\"" + key.toUtf8() + "\", ";
    if (!file.startsWith(head) || !file.endsWith(");\n"))
        return {};
    return QJsonDocument::fromJson(file.sliced(head.size(), file.size() - head.size() - 3));
}

// Whether a data file's JSON is written as Qt writes it (keys sorted, no
// spaces) with the script-safe escapes: what the pages and the determinism
// rely on, whichever writer made the file.
inline bool IsCanonicalDataFile(const QByteArray& file, const QString& key)
{
    const QJsonDocument json = DataJson(file, key);
    if (json.isNull())
        return false;
    const QByteArray again = json.isObject() ? SiteJson(json.object()) : SiteJson(json.array());
    return file == SiteDataFile(key, again);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace mapview
