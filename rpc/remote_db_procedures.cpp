// RemoteDBRpcInterface's procedure table: the 21 procedures indexed by
// number.  Procedures 0-10 are described for completeness of the interface
// (the channel does not call them); 11-20 share their parameter lists with
// the main interface's database rows.
#include "rpc/remote_db_procedures.h"

#include <array>

namespace {

using namespace zav_remote_db;

constexpr NdrParam kProc1Params[] = {kInOutU32, kInText, kInU32, kInText, kInText, kInText, kInU32};
constexpr NdrParam kProc2Params[] = {kInU32, {NDR_ARRAY, NDR_IN, 1, 1, 2, -1}, kInU32};
constexpr NdrParam kProc3Params[] = {kInU32, kInText, kInText, kInOutU32, kInU16};
constexpr NdrParam kTextParams[] = {kInText};
constexpr NdrParam kProc6Params[] = {kInOutU32, kInU32, {NDR_FIXED_STRING, NDR_OUT, 256, 1, -1, -1},
                                     kInU32,    kInText, kInText};
constexpr NdrParam kProc7Params[] = {kInU32, kInU32, {NDR_ARRAY, NDR_OUT, 1, 1, 1, -1}, kOutU32};
constexpr NdrParam kProc8Params[] = {kInU32, kInU16};
constexpr NdrParam kProc9Params[] = {kInU32, kInU32, kInText, kInText, kInText};

template <size_t N>
constexpr uint16_t Count(const NdrParam (&)[N])
{
    return uint16_t(N);
}

constexpr std::array<NdrProcedure, ZAV_REMOTE_DB_PROCEDURE_COUNT> kProcedures = {{
    {0, "Procedure0", nullptr, 0, true},
    {1, "Procedure1", kProc1Params, Count(kProc1Params), true},
    {2, "Procedure2", kProc2Params, Count(kProc2Params), true},
    {3, "Procedure3", kProc3Params, Count(kProc3Params), true},
    {4, "Procedure4", kTextParams, Count(kTextParams), true},
    {5, "Procedure5", kTextParams, Count(kTextParams), true},
    {6, "Procedure6", kProc6Params, Count(kProc6Params), true},
    {7, "Procedure7", kProc7Params, Count(kProc7Params), true},
    {8, "Procedure8", kProc8Params, Count(kProc8Params), true},
    {9, "Procedure9", kProc9Params, Count(kProc9Params), true},
    {10, "Procedure10", nullptr, 0, true},
    {kDbOpDoSERB, "DoSERB", kDoSERBParams, Count(kDoSERBParams), true},
    {kDbOpExec, "Exec", kHandleParams, Count(kHandleParams), true},
    {kDbOpResults, "Results", kHandleParams, Count(kHandleParams), true},
    {kDbOpSetCommand, "SetCommand", kSetCommandParams, Count(kSetCommandParams), true},
    {kDbOpCloseConnection, "CloseConnection", kHandleParams, Count(kHandleParams), true},
    {kDbOpBindData, "BindData", kBindDataParams, Count(kBindDataParams), true},
    {kDbOpSelectNextNRows, "SelectNextNRows", kSelectNextNRowsParams, Count(kSelectNextNRowsParams), true},
    {kDbOpReadText, "ReadText", kReadTextParams, Count(kReadTextParams), true},
    {kDbOpCancel, "Cancel", kHandleParams, Count(kHandleParams), true},
    {kDbOpGetErrorInformation, "GetErrorInformation", kErrorInformationParams, Count(kErrorInformationParams),
     true},
}};

constexpr bool kIndexedByNumber = [] {
    for (uint16_t i = 0; i < kProcedures.size(); ++i)
        if (kProcedures[i].opnum != i) return false;
    return true;
}();
static_assert(kIndexedByNumber, "RemoteDBRpcInterface's procedures must be indexed by number");

}  // namespace

const NdrInterface RemoteDBRpcInterface = {
    "RemoteDBRpcInterface",
    {{0x644912c7, 0x1d8e, 0x4880, {0x81, 0xb3, 0x7f, 0xa9, 0x9d, 0x67, 0x6a, 0xdf}}, 1, 0},
    kProcedures.data(),
    ZAV_REMOTE_DB_PROCEDURE_COUNT,
};

const ZavInterfaceEndpoint RemoteDBRpcEndpoints[3] = {
    {"ncacn_np", "\\pipe\\zavmediacomm"},
    {"ncacn_ip_tcp", "4060"},
    {"ncacn_spx", "4060"},
};
