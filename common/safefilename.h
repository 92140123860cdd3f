#pragma once

#include <QString>

// File names that come from a server (a recording's number, a lesson id, a
// picture's name) are never trusted as paths. One rule turns such a value
// into a file name, and one check keeps every joined path inside its folder.
namespace SafeFileName {

// Longest name accepted; every file system takes it.
constexpr int kMaxLength = 120;

// value itself when it is a plain file name: 1..kMaxLength characters out of
// ASCII letters, digits, '-', '_' and '.', not starting with '.'. Anything
// else (separators, "..", spaces, control or non-ASCII characters, a leading
// dot) gives an empty text: the value is refused, never rewritten, so two
// different values can never meet in one file.
QString fromServer(const QString &value);

// folder + "/" + name when name is a plain file name (fromServer) and the
// result lies directly inside folder; empty otherwise.
QString pathInside(const QString &folder, const QString &name);

// True when path, made absolute and cleaned, lies inside folder (or is it).
bool isInside(const QString &folder, const QString &path);

} // namespace SafeFileName
