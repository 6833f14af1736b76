// The control file VELMAR.CTL, whose FILEO entry names the extension of the
// loaded-network file (and of the auxiliary file).
//
// Record layout: a key record (column 1 ignored, key in columns 2-6) followed by
// its value record (the extension in columns 1-3).
#pragma once

#include <filesystem>
#include <string>

namespace norax {

inline constexpr const char* k_control_file_name = "VELMAR.CTL";

// Replaces the three characters after the first full stop among the first 29
// characters of `name` by the extension of the FILEO entry of VELMAR.CTL in
// `dir`. The name is left unchanged without a control file, without a FILEO
// entry, or without a full stop.
std::string apply_control_extension(const std::filesystem::path& dir, std::string name);

}  // namespace norax
