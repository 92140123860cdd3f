// StudentData::parse: the launch file written by the lobby.

#include "fuzzsupport.h"
#include "shell/studentdata.h"

#include <QTemporaryDir>

namespace {
// Created once in LLVMFuzzerInitialize and kept for the whole run, so every input is parsed
// against the same settings folder.
QTemporaryDir *settingsDir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    settingsDir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StudentData student(settingsDir->path());
    student.parse(FuzzSupport::text(data, size));
    // Whatever the text holds, both ports must end within 0..65535.
    if (student.m_port < 0 || student.m_port > 65535 || student.m_udpPort < 0
        || student.m_udpPort > 65535)
        abort();
    return 0;
}
