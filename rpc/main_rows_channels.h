// Rows of the main interface's procedure table: dictation channels, voice response and voice paths.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {

inline constexpr std::span<const Row> kChannelsRows{};

}  // namespace zav_main_rows
