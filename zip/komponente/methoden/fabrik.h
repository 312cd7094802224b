#pragma once

#include "zip/komponente/methoden/dekodierer.h"

#include <QString>
#include <cstdint>
#include <memory>

// The decoder for the entry's method; nullptr when this method is not
// decoded here (the caller then names the method as not supported).
std::unique_ptr<Dekodierer> DekodiererFuer(const DekodierAngaben& angaben);

// Deflate through ISA-L's streaming inflater, as fast as the whole-buffer
// path: the decoder of large plain Deflate entries; nullptr without memory.
std::unique_ptr<Dekodierer> SchnellerDeflateDekodierer();

// The name of a method for messages: "LZMA", "Deflate64", "Nr. 77".
QString MethodenName(std::uint16_t methode);
