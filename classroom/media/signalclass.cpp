/*
 * Gives one lazily created signal hub that is never deleted.
 */
#include "signalclass.h"

SignalClass *SignalClass::instance()
{
    static SignalClass *const object = new SignalClass;
    return object;
}
