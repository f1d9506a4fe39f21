#include "scene/map_memory.h"

#include "data/big_buffer.h"
#include "data/bitmap_layout.h"
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/monster_file.h"
#include "data/regular_file.h"
#include "scene/loaded_map.h"
#include "scene/map_rendering.h"

#include <QSize>

#include <algorithm>
#include <utility>
#include <vector>

namespace mapview {

namespace {

// The sizes of map n's record files, each within what its reader reads.
struct RecordFileBytes {
    qint64 HiddenObjects;
    qint64 Monsters;
    qint64 Exits;

    // What the loader's record buffer holds: the files in turn.
    qint64 largest() const { return std::max({HiddenObjects, Monsters, Exits}); }
};

RecordFileBytes RecordFilesOf(const OpenFolder& folder, MapNumber n)
{
    const auto bytes = [&](MapFile file, qint64 most) {
        return std::clamp<qint64>(folder.stampOf(MapFileName(n, file)).Size, 0, most);
    };
    return {bytes(MapFile::HiddenObjects, kHiddenObjectFileMostBytes), bytes(MapFile::Monsters, kMonsterFileMostBytes),
            bytes(MapFile::Exits, kExitFileMostBytes)};
}

// The most records a file of this size holds, within a 16-bit count.
qint64 RecordsIn(qint64 fileBytes, qint64 first, qint64 stride)
{
    return fileBytes <= first ? 0 : std::min<qint64>(INT16_MAX, (fileBytes - first) / stride + 1);
}

std::size_t ListBytesOf(const RecordFileBytes& files)
{
    const qint64 hidden = RecordsIn(files.HiddenObjects, kHiddenObjectFirstRecord, kHiddenObjectRecordSize);
    const qint64 monsters = RecordsIn(files.Monsters, kMonsterFirstBlock, kMonsterRecordStride);
    const qint64 exits = RecordsIn(files.Exits, kExitFirstBlock, kExitRecordStride);
    // Each mark is sorted into tiles by the shown map's marker index (the
    // marks and a fill count) and copied by the whole-map rendering.
    constexpr qint64 kMarkBytes = 3 * sizeof(uint32_t);
    return std::size_t(hidden * qint64(sizeof(HiddenObject) + kMarkBytes) +
                       monsters * qint64(sizeof(MonsterEntry) + sizeof(MonsterMarker) + kMarkBytes) +
                       exits * qint64(sizeof(ExitEntry) + sizeof(ExitMarker) + kMarkBytes));
}

// Headers read: enough for a folder whose largest files are 24-bit pictures
// and whose largest picture is a paletted one a third of their size or less.
constexpr int kPicturesLookedAt = 4;

// Only big blocks are cut from kept memory; smaller ones are not worth it.
std::size_t KeptBytes(qint64 bytes)
{
    return bytes >= qint64(kBigBlockThreshold) ? BigBlockCapacity(std::size_t(bytes)) : 0;
}

// Rows as the decoders keep them: 8 bits a pixel or fewer as paletted bytes
// (the most a paletted picture takes), more as 32-bit pixels.
qint64 DecodedBytes(const BitmapLayout& layout)
{
    const qint64 width = layout.Width;
    const qint64 bytesPerLine = layout.BitsPerPixel <= 8 ? (width + 3) / 4 * 4 : width * 4;
    return bytesPerLine * layout.Height;
}

} // namespace

qint64 RecordBufferBytes(const OpenFolder& folder, MapNumber n)
{
    return RecordFilesOf(folder, n).largest();
}

LargestMapMemory MeasureLargestMap(const QString& dataFolder, const QStringList& pictureFiles,
                                   const std::function<bool()>& stop)
{
    const OpenFolder folder(dataFolder);
    std::vector<std::pair<qint64, qsizetype>> sizes; // file size, position in the list
    sizes.reserve(size_t(pictureFiles.size()));
    for (qsizetype i = 0; i < pictureFiles.size(); ++i) {
        if (stop && stop())
            return {};
        const qint64 size = folder.stampOf(pictureFiles[i]).Size;
        if (size > 0)
            sizes.emplace_back(size, i);
    }
    const auto looked = sizes.begin() + std::min<qsizetype>(kPicturesLookedAt, qsizetype(sizes.size()));
    std::partial_sort(sizes.begin(), looked, sizes.end(), std::greater<>());

    LargestMapMemory largest;
    for (auto picture = sizes.begin(); picture != looked; ++picture) {
        const QString& name = pictureFiles[picture->second];
        const RegularFile file(folder, name);
        char leading[kMapPictureHeaderBytes];
        const qint64 read = file.readAt(0, leading, std::min<qint64>(file.size(), kMapPictureHeaderBytes));
        if (read <= 0)
            continue;
        const BitmapLayout layout = InspectMapPicture(QByteArrayView(leading, read), file.size());
        const std::optional<MapNumber> n = MapNumberFromFileName(name);
        if (layout.PixelData == BitmapLayout::Pixels::Unusable || !n)
            continue;
        const qint64 pictureBytes = DecodedBytes(layout);
        if (pictureBytes <= largest.PictureBytes)
            continue;
        const QSize rendering = QSize(layout.Width, layout.Height).expandedTo(kCanvasSize);
        const RecordFileBytes records = RecordFilesOf(folder, *n);
        largest.PictureBytes = pictureBytes;
        largest.Bytes = KeptBytes(pictureBytes) + KeptBytes(records.largest()) +
                        KeptBytes(qint64(rendering.width()) * rendering.height() * 4);
        largest.ListBytes = ListBytesOf(records);
    }
    return largest;
}

} // namespace mapview
