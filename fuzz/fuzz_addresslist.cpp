// LineQuality::parseAddressList: the web service's answer listing the
// classroom server lines to measure.

#include "fuzzsupport.h"
#include "network/linequality.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList addresses;
    const bool ok = LineQuality::parseAddressList(FuzzSupport::bytes(data, size), &addresses);
    if (!ok && !addresses.isEmpty())
        abort();
    // Every line once and named: a sweep completes when each has answered.
    const QSet<QString> unique(addresses.cbegin(), addresses.cend());
    if (unique.size() != addresses.size() || unique.contains(QString()))
        abort();
    LineQuality::ResultMap results;
    for (const QString &address : addresses)
        results.insert(address, qMakePair(QStringLiteral("0"), QStringLiteral("1")));
    LineQuality::serverDelayReport(results);
    LineQuality::uploadTestList(results);
    return 0;
}
