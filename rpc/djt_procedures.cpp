// The job-transfer interface's table: one row per procedure the proxy calls.
#include "rpc/djt_procedures.h"

namespace {

using namespace zav_service_rows;

constexpr NdrParam kControlBlockParams[] = {{NDR_RECORD, NDR_IN, ZAV_DJT_CONTROL_BLOCK_SIZE, 4, -1, -1}};
constexpr ZavTunnelDescriptor kControlBlockTunnel[] = {In(0, int32_t(ZAV_DJT_CONTROL_BLOCK_SIZE))};

constexpr NdrParam kSinkParams[] = {kInU16, kInText};
constexpr ZavTunnelDescriptor kSinkTunnel[] = {In(0, 2), InText(1)};

constexpr NdrParam kChannelParams[] = {kInU32};
constexpr ZavTunnelDescriptor kChannelTunnel[] = {In(0, 4)};

constexpr ZavServiceProcedure kRows[] = {
    {kDJTExecuteDigitalJobTransfer, "ExecuteDigitalJobTransfer", kControlBlockParams, Count(kControlBlockParams),
     false, "ExecuteDigitalJobTransfer", kControlBlockTunnel, Count(kControlBlockTunnel)},
    {kDJTStartValidation, "StartValidation", kControlBlockParams, Count(kControlBlockParams), false,
     "StartValidation", kControlBlockTunnel, Count(kControlBlockTunnel)},
    {kDJTSendSinkInformation, "SendSinkInformation", kSinkParams, Count(kSinkParams), false, "SendSinkInformation",
     kSinkTunnel, Count(kSinkTunnel)},
    {kDJTForceTraceDump, "ForceTraceDump", nullptr, 0, false, "ForceTraceDump", nullptr, 0},
    {kDJTDisconnectChannel, "DisconnectChannel", kChannelParams, Count(kChannelParams), false, "DisconnectChannel",
     kChannelTunnel, Count(kChannelTunnel)},
    {kDJTSynchronizeUsers, "SynchronizeUsers", kControlBlockParams, Count(kControlBlockParams), false,
     "SynchronizeUsers", kControlBlockTunnel, Count(kControlBlockTunnel)},
};
static_assert(NumbersUnique<ZAV_DJT_PROCEDURE_COUNT>(kRows), "two rows of the job-transfer table share a number");

constexpr auto kProcedures = MakeProcedures<ZAV_DJT_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface DJTRpcInterface = {
    "DJTRpcInterface",
    {{0xfd432370, 0xbce0, 0x11d0, {0x81, 0xc2, 0x00, 0xa0, 0x24, 0x56, 0xc7, 0x9d}}, 2, 0},
    kProcedures.data(),
    ZAV_DJT_PROCEDURE_COUNT,
};

const ZavServiceTable DJTServiceTable = {&DJTRpcInterface, CClientRpcConnection::CLIENT_TYPE_DJT, kRows,
                                         std::size(kRows)};
