/*
 * Hands out one function-local static instance, built on first call.
 */
#include "processglobals.h"

ProcessGlobals &ProcessGlobals::instance()
{
    static ProcessGlobals globals;
    return globals;
}
