#pragma once

#include "data/regular_file.h"

#include <QByteArrayView>
#include <QStringView>

#include <functional>

namespace mapview {

enum class TitleReading {
    // Through the kernel's io_uring where it is offered, a batch of files at a
    // time; one by one where it is not.
    Batched,
    // One file after another: what a batch falls back to.
    OneByOne,
};

// The titles of count files of a folder held open, fileName(i) naming the
// i-th, handed to take(i, title) in order, each exactly as ReadTitleBytes
// gives it: Windows-1251 bytes cut before the field's first NUL, empty without
// a field. Returns how many were read in batches.
//
// Start-up reads the title of every map of the folder. One by one, a title
// costs four system calls (open, fstat, pread, close), and on virtual
// machines a call's way in and out costs more than its work. In a batch the
// opens, reads and closes go to the kernel together; only the fstat is a call
// of each file's own (io_uring's status request runs on kernel worker
// threads, which cost more than the call). Whatever a batch cannot finish, a
// file that fails to open for another reason than being missing or a read
// that comes short, say, is read one by one, so both ways give the same.
qsizetype ReadTitles(const OpenFolder& folder, qsizetype count, const std::function<QStringView(qsizetype)>& fileName,
                     const std::function<void(qsizetype, QByteArrayView)>& take,
                     TitleReading way = TitleReading::Batched);

} // namespace mapview
