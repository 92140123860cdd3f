#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The rules of the classroom's line-quality checks: reading a ping text,
// rating a line, naming it, deciding when the line in use is reported, and
// the texts sent to the classroom server and the web service.
namespace LineQuality {

// address -> (lost, delay), both texts; the payload of the sweep signals.
using ResultMap = QMap<QString, QPair<QString, QString>>;

struct Measurement
{
    QString lost;   // packets lost of the requests sent
    QString delay;  // average delay in milliseconds
};

// Keeps only '0'-'9', '(', '%', ')' and '=', splits at '=': fewer than four
// parts read as lost "1", delay "1"; otherwise the delay is the last part and
// lost the fourth part from the end up to its '('. When no echo came back
// (the last part is the loss text "10(100%)") lost is that count and the
// delay the wait limit; lost or delay that are not numbers read as "1", "1".
Measurement parsePingText(const QString &text, int noAnswerDelayMs = 1000);

struct Rating
{
    QString text;   // "优", "良" or "差"
    QString level;  // "1", "2" or "3"
};
Rating rate(int lost, int delay);
Rating rate(const QString &lost, const QString &delay);

// The name shown for the n-th line (from 0): the 28 names, then "线路<n+1>:".
QString lineName(int index);
const QStringList &lineNames();

// Whether a measurement of the line in use is reported: the first one, any
// loss, the first loss-free one after a loss, and a loss-free one whose delay
// moved by 20 ms or more. lastDelay -100 means nothing was reported yet.
bool shouldReportCurrent(int lastDelay, int lastLost, int lost, int delay);

// {"content":[{"serverIp","delay","lost","result"}...],"command":"serverDelay","domain":"system"}
QString serverDelayReport(const ResultMap &results);
// {"domain":"system","command":"currentDelay","content":{"delay","lost","serverIp"}}
QString currentDelayReport(const QString &address, const QString &lost, const QString &delay);
// The "testList" of the upload: [{"testIp","pingTime","packetLoss","pingResult"}...]
QString uploadTestList(const ResultMap &results);

// The "ip" of every element of "data" in the address-list answer; false when
// the answer is not a JSON object holding "data" (no sweep then).
bool parseAddressList(const QByteArray &body, QStringList *addresses);

} // namespace LineQuality
