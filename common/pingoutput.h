#pragma once

#include <QByteArray>
#include <QString>

// Ping statistics and the text form the line-quality rules read.
//
// The rules of both programs keep only the characters '0'-'9', '(', '%', ')'
// and '=' of a ping run's output, split the rest at '=' and read the packets
// lost and the average delay from the last parts. The form they were made for
// is the summary of the Windows command:
//     "=10=10=0(0%)()=5=6=5"   sent, received, lost (loss %), min, max, average
//     "=10=0=10(100%)"         no echo came back: no times
// Outputs of other ping programs are reduced to their numbers and written in
// that form, so the rules stay the same everywhere.
namespace PingOutput {

struct Statistics
{
    int sent = -1;
    int received = -1;
    bool hasTimes = false;
    double minMs = 0;
    double averageMs = 0;
    double maxMs = 0;

    bool isValid() const { return sent > 0 && received >= 0 && received <= sent; }
    int lost() const { return sent - received; }
};

// The statistics of an iputils (or BusyBox) ping output, in any language: the
// last line holding a '%' with two counts before it gives sent and received,
// the last "a/b/c" triple of decimals gives min/avg/max. Invalid when absent.
Statistics parseIputils(const QString &output);

// The summary in the Windows form (delays rounded to whole milliseconds);
// empty for invalid statistics, which the rules read as "unparsable".
QString summaryText(const Statistics &statistics);

// parseIputils + summaryText of raw process output.
QString normaliseIputils(const QByteArray &output);

// Only '0'-'9', '(', '%', ')' and '=' of text, in order.
QString keptCharacters(const QString &text);

} // namespace PingOutput
