#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Whether `benoetigt` bytes fit on the file system that holds `ziel` (the
// target folder, which need not exist yet: its nearest existing parent
// stands for it). The German message with both figures when they do not;
// nothing when they do or when the free space cannot be learnt.
std::optional<QString> PlatzFehlt(const QString& ziel, std::uint64_t benoetigt);

// A byte count as the messages show it: "1,5 GiB (1.610.612.736 Bytes)".
QString Bytezahl(std::uint64_t bytes);
