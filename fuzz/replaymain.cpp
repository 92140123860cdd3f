// The short form of a fuzz harness, for the ordinary build and CI: feeds the
// harness every file of its seed corpus, then a fixed number of inputs made
// from them by small seeded mutations (flips, cuts, repeats, insertions of
// bytes that parsers care about). Any crash or abort fails the run; the long,
// coverage-guided runs use libFuzzer with clang instead.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

QByteArray mutate(QByteArray input, std::mt19937 &random)
{
    static const char interesting[] = "\"{}[]:,\\\n\r\0#&=%0123456789-.eE";
    std::uniform_int_distribution<int> kind(0, 5);
    const int steps = 1 + int(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const int size = input.size();
        const int at = size > 0 ? int(random() % uint32_t(size)) : 0;
        switch (kind(random)) {
        case 0: // flip a bit
            if (size > 0)
                input[at] = char(input.at(at) ^ char(1 << (random() % 8)));
            break;
        case 1: // cut the tail
            input.truncate(at);
            break;
        case 2: // drop a run
            input.remove(at, int(random() % 16));
            break;
        case 3: // insert a byte a parser cares about
            input.insert(at, interesting[random() % (sizeof(interesting) - 1)]);
            break;
        case 4: // repeat a slice
            if (size > 0)
                input.insert(at, input.mid(at, 1 + int(random() % 64)));
            break;
        default: // random byte
            input.insert(at, char(random() & 0xff));
            break;
        }
    }
    return input;
}

void runOne(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

} // namespace

// usage: <harness> <corpus folder> [runs] [seconds]
int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s <corpus folder> [runs] [seconds]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? atoi(argv[2]) : 2000;
    const qint64 limitMs = (argc > 3 ? atoi(argv[3]) : 10) * 1000;

    std::vector<QByteArray> seeds;
    const QFileInfoList files = QDir(QString::fromLocal8Bit(argv[1])).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.read(1 << 20));
    }
    if (seeds.empty())
        seeds.push_back(QByteArray());
    for (const QByteArray &seed : seeds)
        runOne(seed);

    std::mt19937 random(20261212);
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    for (; done < runs && timer.elapsed() < limitMs; ++done)
        runOne(mutate(seeds[random() % seeds.size()], random));
    printf("%zu seeds, %d mutated inputs, %lld ms, no fault\n", seeds.size(), done, timer.elapsed());
    return 0;
}
