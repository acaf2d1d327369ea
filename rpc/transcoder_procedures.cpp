// The transcoder interface's table: one row per procedure, none with a
// tunnel form.
#include "rpc/transcoder_procedures.h"

#include "rpc/transcoder_interface_rows.h"

namespace {

using namespace zav_service_rows;

// The rows, generated from rpc/transcoder_interface.idl.
constexpr auto& kRows = zav_transcoder_interface_rows::kRows;

constexpr auto kProcedures = MakeProcedures<ZAV_TRANSCODER_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface TranscoderRpcInterface = {
    "TranscoderRpcInterface",
    {{0xd10b2c40, 0x63e8, 0x11d4, {0xa9, 0x5a, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0},
    kProcedures.data(),
    ZAV_TRANSCODER_PROCEDURE_COUNT,
};

const ZavServiceTable TranscoderServiceTable = {&TranscoderRpcInterface, -1, kRows, std::size(kRows)};
