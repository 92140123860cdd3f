#pragma once

// Registers the classroom's QML types, each under the module URI equal to its
// name, version 1.0.
void registerClassroomQmlTypes();
