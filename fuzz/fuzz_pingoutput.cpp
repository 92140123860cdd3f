// PingOutput::normaliseIputils and the line rules that read its summary: the
// output of the system ping, in whatever language and state it comes.

#include "fuzzsupport.h"
#include "network/linequality.h"
#include "pingoutput.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output = FuzzSupport::bytes(data, size);
    const QString summary = PingOutput::normaliseIputils(output);
    // The summary is either empty or made only of the characters the rules keep.
    if (PingOutput::keptCharacters(summary) != summary)
        abort();
    // The same decoding as the normaliser's.
    const PingOutput::Statistics s = PingOutput::parseIputils(QString::fromLocal8Bit(output));
    if (!summary.isEmpty() && (!s.isValid() || s.lost() < 0))
        abort();
    // The rules always come out with two numbers.
    for (const QString &text : {summary, FuzzSupport::text(data, size)}) {
        const LineQuality::Measurement m = LineQuality::parsePingText(text);
        bool lostOk = false;
        bool delayOk = false;
        m.lost.toInt(&lostOk);
        m.delay.toInt(&delayOk);
        if (!lostOk || !delayOk)
            abort();
        LineQuality::rate(m.lost, m.delay);
    }
    return 0;
}
