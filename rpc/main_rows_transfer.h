// Rows of the main interface's procedure table: job transfer, library
// transfer, the sibling family, provider roles and profile items.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {

inline constexpr std::span<const Row> kTransferRows{};

}  // namespace zav_main_rows
