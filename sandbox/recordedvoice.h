#pragma once

#include <QByteArray>

// The voice track of the sandbox's recorded lessons: a real MP3 (GStreamer's
// lamemp3enc over a slowly changing tone), made once per process and kept.
namespace RecordedVoice {

// Length of the demo voice: a little over ten minutes.
constexpr int kSeconds = 630;

// The MP3 of seconds of voice (mono, 16 kHz, 32 kbit/s); empty when the
// encoder is missing. The first call encodes (a few seconds), later calls
// with the same length return the kept bytes.
QByteArray mp3(int seconds = kSeconds);
// Starts encoding the default track on a worker thread, so the first
// download does not wait for it.
void prepare();

} // namespace RecordedVoice
