// readServerDatagram: one datagram as the UDP link reads it. The first input
// byte picks the sender (the server, another port, another address, the
// server's address as an IPv4-mapped IPv6 one); the rest is the datagram.

#include "connection/linkcodec.h"
#include "connection/linkreading.h"
#include "connection/messageformat.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QHostAddress server(QStringLiteral("127.0.0.1"));
    constexpr quint16 serverPort = 9001;
    QHostAddress sender = server;
    quint16 senderPort = serverPort;
    switch (data[0] % 4) {
    case 0:
        break;
    case 1:
        senderPort = quint16(serverPort + 1 + data[0]);
        break;
    case 2:
        sender = QHostAddress(QStringLiteral("127.0.0.2"));
        break;
    case 3:
        sender = QHostAddress(QStringLiteral("::ffff:127.0.0.1"));
        break;
    }
    const bool fromServer = data[0] % 4 == 0 || data[0] % 4 == 3;
    const QByteArray datagram = FuzzSupport::bytes(data + 1, size - 1);

    const UdpDatagram reading = readServerDatagram(datagram, sender, senderPort, server, serverPort);
    if (reading.fromServer != fromServer)
        abort();
    if (!fromServer) {
        if (!reading.records.messages.isEmpty())
            abort();
        return 0;
    }
    if (!reading.records.complete && reading.records.error.isEmpty())
        abort();
    // Every record is at least 3 bytes: no more messages than that allows.
    if (reading.records.messages.size() > datagram.size() / 3)
        abort();
    for (const QString &message : reading.records.messages)
        MessageFormat::needsUdpAcknowledgement(message);
    // Records the server would write come back unchanged, after whatever the
    // fuzzer sent.
    if (reading.records.complete) {
        const QString echo = QStringLiteral("0#{1:1}#{\"domain\":\"server\",\"command\":\"heartBeat\"}");
        const UdpDatagram again = readServerDatagram(datagram + LinkCodec::encodeUdpRecord(echo), sender, senderPort,
                                                     server, serverPort);
        if (again.records.messages.isEmpty() || again.records.messages.last() != echo)
            abort();
    }
    return 0;
}
