// The floors bench/player_bench sets the viewer's loads and start-up against:
// the least work one process must do for the same files.
//
//   mapview_player_floor decode FILE REPEATS
//       Reads the map picture file, puts "BM" in front of it as the viewer
//       does, and decodes it with QImage; CPU time of that part alone. Prints
//       one line of ns and minor page faults, medians over REPEATS:
//         cold <ns> <faults> fresh <ns> <faults> reused <ns> <faults>
//       cold:   the first read and decode of the process, into memory it never
//               touched before (what a load pays when nothing is kept);
//       fresh:  a new buffer and a new picture each time, in a loop, so the
//               allocator may hand back what the last pass freed;
//       reused: one buffer and one picture kept from pass to pass (the least a
//               long-running viewer has to do).
//   mapview_player_floor titles FOLDER COUNT REPEATS
//       open, fstat, pread of the 30-byte title field and close over the
//       title files of maps 1..COUNT; prints the median CPU ns of a pass.

#include "data/map_files.h"
#include "data/map_title.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace mapview;

namespace {

// The process's CPU time, accurate to the call: it includes the running slice,
// which /proc/self/task/*/schedstat only adds at the next scheduler update.
long long CpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Cost {
    long long Ns = 0;
    long Faults = 0;
};

template <typename Work>
Cost Measure(Work&& work)
{
    const long faults = MinorFaults();
    const long long start = CpuNs();
    work();
    return {CpuNs() - start, MinorFaults() - faults};
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Cost MedianCost(const std::vector<Cost>& costs)
{
    std::vector<long long> ns;
    std::vector<long> faults;
    for (const Cost& c : costs) {
        ns.push_back(c.Ns);
        faults.push_back(c.Faults);
    }
    return {Median(ns), Median(faults)};
}

[[noreturn]] void Fail(const char* what, const char* path)
{
    std::fprintf(stderr, "mapview_player_floor: %s: %s\n", what, path);
    std::exit(1);
}

// The file's bytes after the two signature bytes the file leaves out. A new
// buffer is made only when the file's size changed, so a kept buffer keeps its
// memory; made at its exact size, since resize() rounds large sizes up.
void ReadSigned(const char* path, QByteArray& buffer)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        Fail("cannot open", path);
    if (buffer.size() != info.st_size + 2)
        buffer = QByteArray(qsizetype(info.st_size + 2), Qt::Uninitialized);
    char* data = buffer.data();
    data[0] = 'B';
    data[1] = 'M';
    qint64 done = 0;
    while (done < info.st_size) {
        const ssize_t got = ::read(fd, data + 2 + done, size_t(info.st_size - done));
        if (got <= 0)
            Fail("cannot read", path);
        done += got;
    }
    ::close(fd);
}

int Decode(const char* path, int repeats)
{
    // The image format plugins are looked up at the first decode of a
    // process; the viewer has done that long before a map is chosen.
    {
        QByteArray tiny;
        QBuffer device(&tiny);
        device.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&device, "BMP");
        if (QImage::fromData(tiny, "BMP").isNull())
            Fail("the BMP decoder does not work", "");
    }

    QImage image;
    const Cost cold = Measure([&] {
        QByteArray bytes;
        ReadSigned(path, bytes);
        image = QImage::fromData(bytes, "BMP");
    });
    if (image.isNull())
        Fail("does not decode", path);
    image = QImage();

    std::vector<Cost> fresh;
    for (int i = 0; i < repeats; ++i) {
        fresh.push_back(Measure([&] {
            QByteArray bytes;
            ReadSigned(path, bytes);
            QImage picture = QImage::fromData(bytes, "BMP");
            if (picture.isNull())
                Fail("does not decode", path);
        }));
    }

    QByteArray bytes;
    QImage picture;
    const uchar* kept = nullptr;
    std::vector<Cost> reused;
    for (int i = 0; i <= repeats; ++i) {
        const Cost cost = Measure([&] {
            ReadSigned(path, bytes);
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            // The decoder draws into the picture it is given when size and
            // format match.
            if (!QImageReader(&device, "bmp").read(&picture))
                Fail("does not decode", path);
        });
        if (i == 0) { // the pass that allocates what the others keep
            kept = picture.constBits();
            continue;
        }
        if (picture.constBits() != kept)
            Fail("the decoder did not reuse the picture", path);
        reused.push_back(cost);
    }

    const Cost f = MedianCost(fresh);
    const Cost r = MedianCost(reused);
    std::printf("cold %lld %ld fresh %lld %ld reused %lld %ld\n", cold.Ns, cold.Faults, f.Ns, f.Faults, r.Ns, r.Faults);
    return 0;
}

int Titles(const QString& folder, int count, int repeats)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back(
            QFile::encodeName(MapFilePath(folder, static_cast<MapNumber>(i), MapFile::Title)).toStdString());
    std::vector<long long> passes;
    for (int r = 0; r < repeats; ++r) {
        const long long start = CpuNs();
        for (const std::string& path : paths) {
            char field[kTitleFieldLength];
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info { };
            if (fd < 0 || ::fstat(fd, &info) != 0 ||
                ::pread(fd, field, sizeof field, info.st_size - kTitleFieldDistanceFromEnd) != kTitleFieldLength)
                Fail("cannot read the title", path.c_str());
            ::close(fd);
        }
        passes.push_back(CpuNs() - start);
    }
    std::printf("%lld\n", Median(passes));
    return 0;
}

int Usage()
{
    std::fputs("usage: mapview_player_floor decode FILE REPEATS\n"
               "       mapview_player_floor titles FOLDER COUNT REPEATS\n",
               stderr);
    return 2;
}

int Count(const char* text)
{
    bool ok = false;
    const int n = QByteArray(text).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0 && Count(argv[3]) > 0)
        return Decode(argv[2], Count(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "titles") == 0 && Count(argv[3]) > 0 && Count(argv[4]) > 0)
        return Titles(QFile::decodeName(argv[2]), Count(argv[3]), Count(argv[4]));
    return Usage();
}
