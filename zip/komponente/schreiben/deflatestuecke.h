#pragma once

#include <cstddef>
#include <cstdint>

struct libdeflate_compressor;

// A large file deflated in pieces, each piece on whichever thread is free,
// whose outputs joined in order make one deflate stream: every piece but
// the last ends on a byte boundary and is not marked as the stream's end.
// libdeflate writes whole streams only, so the end mark of a piece's last
// block is found by walking its blocks and cleared, and an empty stored
// block brings the piece to a byte boundary (as a sync flush does). Each
// piece starts without the previous piece's window, which costs a few
// hundred bytes per piece of several MiB.

// Room for the deflate data of a piece of `n` bytes.
std::size_t StueckRaum(libdeflate_compressor* c, std::size_t n);

// Deflates [ein, ein + n) into `aus` (StueckRaum bytes); `letztes`: the
// stream ends with this piece. The length written; 0 when `raum` is too
// small. A piece whose blocks cannot be walked (which libdeflate's output
// never gives) is written as stored blocks instead.
std::size_t StueckDeflaten(libdeflate_compressor* c, const unsigned char* ein, std::size_t n,
                           bool letztes, unsigned char* aus, std::size_t raum);

// Where the last block of the deflate stream [daten, daten + n) begins and
// where its end code ends, in bits from the start; false when the stream
// is not well formed or does not end exactly with the last of its bytes.
bool LetzterBlock(const unsigned char* daten, std::size_t n, std::uint64_t& kopf,
                  std::uint64_t& ende);
