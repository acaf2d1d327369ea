// Rows of the main interface's procedure table: the remote database channel's statement operations.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {

inline constexpr std::span<const Row> kDatabaseRows{};

}  // namespace zav_main_rows
