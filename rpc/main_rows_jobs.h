// Rows of the main interface's procedure table: jobs, audio download, locks and accession numbers.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {

inline constexpr std::span<const Row> kJobsRows{};

}  // namespace zav_main_rows
