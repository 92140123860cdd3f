#pragma once

#include <QByteArray>

// The scrambling shared by the classroom link and the lobby's replay trail
// files: every byte XOR-ed with each character of an 8-character key in turn.
// Applying it twice gives the input back.
namespace Scramble {

QByteArray defaultKey(); // "Kp7tRw2Q"
QByteArray apply(const QByteArray &bytes, const QByteArray &key = defaultKey());

} // namespace Scramble
