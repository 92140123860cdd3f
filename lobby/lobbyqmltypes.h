#pragma once

// Registers the lobby's QML types (module URI = type name).
void registerLobbyQmlTypes();
