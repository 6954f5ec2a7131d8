// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// JSON for scripts, always valid UTF-8 whatever bytes a name holds: one place
// that writes strings, for every output that speaks JSON.
namespace kelbrin::cli {

// `text` as a JSON string, quotes included. Each byte that begins no
// well-formed UTF-8 sequence becomes U+FFFD; control characters are escaped
// (\n, \t and the other short forms, else \u00XX).
std::string jsonString(std::string_view text);

// A name as the members of an object: "KEY": the name, and, only where the
// name is not UTF-8, "KEYBytes": its bytes as stored, in base64, so that a
// script can still reach the file.
std::string jsonNameMembers(std::string_view key, std::string_view name);

// `bytes` in base64 with padding (RFC 4648, section 4).
std::string base64(std::string_view bytes);

}  // namespace kelbrin::cli
