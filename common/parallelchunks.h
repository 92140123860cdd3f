#pragma once

#include <QThread>

#include <functional>
#include <thread>
#include <vector>

// Runs work(begin, end, chunk) over [0, count) cut into chunks consecutive
// ranges, one thread per chunk (the first on the calling thread); returns
// when all are done. work must only touch its own range.
inline void runChunks(int count, int chunks, const std::function<void(int begin, int end, int chunk)> &work)
{
    std::vector<std::thread> threads;
    for (int c = 1; c < chunks; ++c)
        threads.emplace_back(work, int(qint64(count) * c / chunks), int(qint64(count) * (c + 1) / chunks), c);
    work(0, int(qint64(count) / chunks), 0);
    for (std::thread &t : threads)
        t.join();
}

// runChunks with as many chunks as the machine has cores, and none for
// small counts (fewer than minPerChunk items a chunk); returns the number.
inline int runInChunks(int count, const std::function<void(int begin, int end, int chunk)> &work,
                       int minPerChunk = 2000)
{
    const int cores = qMax(1, QThread::idealThreadCount());
    const int chunks = qBound(1, count / qMax(1, minPerChunk), cores);
    runChunks(count, chunks, work);
    return chunks;
}
