/*
 * Throws a FileException carrying the given code, so it never returns.
 */
#include "game/core/exceptions.h"

void ThrowFileException(int code) { throw FileException{code}; }
