#pragma once

// Time limits of the classroom link in milliseconds. The defaults are the
// product's values; tests shorten them.
struct LinkTimings
{
    int heartbeatMs = 5000;          // TCP and UDP heartbeat
    int reconnectMs = 5000;          // TCP reconnect attempt interval
    int firstConnectWaitMs = 5000;   // wait of connectNow()/newConnect()
    int reconnectWaitMs = 3000;      // wait of one reconnect attempt
    int disconnectWaitMs = 3000;     // wait of an orderly disconnect
    int udpPollMs = 20;              // UDP read poll
    int udpWatchdogMs = 10000;       // UDP silence counted as a drop
    int ackWaitMs = 3000;            // queue pump: an unacknowledged command is sent again after this long
    int pumpMs = 50;                 // queue pump tick
    int audioQualityMs = 5000;       // audio-quality report
    int handshakeMs = 30000;         // each answer of the enter sequence (enter, synchronise, online state)
    int slowRetryMs = 30000;         // after every address failed: the next address is tried this often
};
