#pragma once

#include <QList>

// Figures of the media engine that are pure arithmetic, kept apart so they can
// be tested without a network.
namespace MediaQuality {

// Result of one last-mile probe run.
struct ProbeRun
{
    int sent = 0;
    QList<double> roundTripsMs; // one per answered probe, in the order received
};

// Quality 0..6 of a probe run (0 = nothing sent):
//   loss = unanswered probes in percent, rtt = median round trip,
//   jitter = mean difference between consecutive round trips.
//   1 excellent  loss <= 1,  rtt < 100 ms, jitter < 20 ms
//   2 good       loss <= 3,  rtt < 200 ms, jitter < 40 ms
//   3 poor       loss <= 8,  rtt < 400 ms, jitter < 80 ms
//   4 bad        loss <= 15, rtt < 800 ms, jitter < 160 ms
//   5 very bad   loss < 50
//   6 down       loss >= 50 (no answer at all included)
int lastmileQuality(const ProbeRun &run);
int qualityOf(double lossPercent, double rttMs, double jitterMs);
double medianOf(QList<double> values);
double meanJitter(const QList<double> &values);

// A level in dBFS (the `level` element's RMS) as a volume 0..255: -60 dB and
// below is 0, 0 dB is 255, linear in between.
int volumeFromDb(double db);

// Exponential smoothing of volume reports: smooth 1 keeps the new value,
// larger values weigh the previous value (smooth - 1) times.
int smoothVolume(int previous, int latest, int smooth);

} // namespace MediaQuality
