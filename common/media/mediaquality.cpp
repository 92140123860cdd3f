/*
 * Holds the pure arithmetic of the engine's figures. lastmileQuality derives loss, median round
 * trip and mean jitter from a probe run and grades them with qualityOf. The volume helpers map a
 * dBFS level onto 0..255 and smooth successive reports.
 */
#include "mediaquality.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace MediaQuality {

// The list is taken by value so sorting leaves the caller's order intact. For example,
// {30,10,20,40} sorts to give (20+30)/2 = 25.
double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Uses the received order, not sorted order: {10,30,20} gives (20+10)/2 = 15.
double meanJitter(const QList<double> &values)
{
    if (values.size() < 2)
        return 0;
    double sum = 0;
    for (int i = 1; i < values.size(); ++i)
        sum += std::fabs(values.at(i) - values.at(i - 1));
    return sum / (values.size() - 1);
}

// The first tier whose three limits all hold wins. Loss 2, rtt 150 and jitter 10 give 2. Below 50%
// loss, a result of 5 ignores rtt and jitter.
int qualityOf(double lossPercent, double rttMs, double jitterMs)
{
    if (lossPercent <= 1 && rttMs < 100 && jitterMs < 20)
        return 1;
    if (lossPercent <= 3 && rttMs < 200 && jitterMs < 40)
        return 2;
    if (lossPercent <= 8 && rttMs < 400 && jitterMs < 80)
        return 3;
    if (lossPercent <= 15 && rttMs < 800 && jitterMs < 160)
        return 4;
    if (lossPercent < 50)
        return 5;
    return 6;
}

int lastmileQuality(const ProbeRun &run)
{
    if (run.sent <= 0)
        return 0;
    // Capping at sent keeps the loss from going negative if more round trips were recorded than
    // probes sent.
    const int answered = qMin(run.roundTripsMs.size(), run.sent);
    const double loss = 100.0 * (run.sent - answered) / run.sent;
    // Returns 6 before medianOf would see an empty list.
    if (answered == 0)
        return 6;
    return qualityOf(loss, medianOf(run.roundTripsMs), meanJitter(run.roundTripsMs));
}

int volumeFromDb(double db)
{
    if (!std::isfinite(db) || db <= -60)
        return 0;
    if (db >= 0)
        return 255;
    // For -30 dB: (30 × 255) / 60 = 127.5, which rounds to 128.
    return int(std::lround((db + 60.0) * 255.0 / 60.0));
}

int smoothVolume(int previous, int latest, int smooth)
{
    if (smooth <= 1)
        return latest;
    // With smooth 3, previous 90 and latest 120: (90×2 + 120) / 3 = 100.
    return int(std::lround((double(previous) * (smooth - 1) + latest) / smooth));
}

} // namespace MediaQuality
