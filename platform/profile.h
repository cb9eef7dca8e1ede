// Private profile files (KVPRO.INI) with the old semantics: one key of one section at a time,
// sections and keys compared without regard to case, defaults for what is missing, the file
// created on the first write. Every write replaces the file atomically.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The value of `key` in `section`, or `fallback` when the file, the section or the key is missing.
// At most `maxChars` characters are returned, as the old fixed buffers did.
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                             const std::string& file, std::size_t maxChars = std::string::npos);

// Sets `key` in `section` (both created when missing). False when the file cannot be written.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file);

}  // namespace kv
