/*
 * Keeps the throw of FileException by value behind one function.
 */
#include "game/core/base/exceptions.h"

void ThrowFileException(int code) { throw FileException{code}; }
