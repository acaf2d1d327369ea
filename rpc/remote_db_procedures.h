// The remote database channel's procedure tables: the server's remote
// database interface (RemoteDBRpcInterface, used by connections of client
// type 14) and the parameter lists of its statement operations (the main
// interface's database procedures carry the same lists, as its
// description states them).  The channel's client and the test server's
// handlers read these tables.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpc/ndr_atoms.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/server_main_procedures.h"

// Procedure numbers of RemoteDBRpcInterface that the channel calls.
enum RemoteDbOpnum : uint16_t {
    kDbOpDoSERB = 11,
    kDbOpExec = 12,
    kDbOpResults = 13,
    kDbOpSetCommand = 14,
    kDbOpCloseConnection = 15,
    kDbOpBindData = 16,
    kDbOpSelectNextNRows = 17,
    kDbOpReadText = 18,
    kDbOpCancel = 19,
    kDbOpGetErrorInformation = 20,
};
constexpr uint16_t ZAV_REMOTE_DB_PROCEDURE_COUNT = 21;

// The interface 644912c7-1d8e-4880-81b3-7fa99d676adf 1.0.
ZAV_API extern const NdrInterface RemoteDBRpcInterface;

// The well-known endpoints that the interface's record names.
struct ZavInterfaceEndpoint {
    const char* protocol;
    const char* endpoint;
};
ZAV_API extern const ZavInterfaceEndpoint RemoteDBRpcEndpoints[3];

// Parameter lists of the statement operations.  Parameter 0 is the token,
// parameter 1 the statement handle (both ways) wherever a handle travels.
namespace zav_remote_db {

using namespace zav_ndr_atoms;
inline constexpr NdrParam kHandle = {NDR_U32, NDR_IN_OUT, 0, 0, -1, -1};

// DoSERB: handle, statement, column count n, columns, types, lengths,
// four words out.
inline constexpr NdrParam kDoSERBParams[] = {
    kToken,  kHandle, kInText, kInU32, {NDR_ARRAY, NDR_IN, 4, 4, 3, -1}, {NDR_ARRAY, NDR_IN, 4, 4, 3, -1},
    {NDR_ARRAY, NDR_IN, 4, 4, 3, -1}, kOutU32, kOutU32, kOutU32, kOutU32,
};

// Exec, Results, CloseConnection, Cancel: the handle only.
inline constexpr NdrParam kHandleParams[] = {kToken, kHandle};

// SetCommand: handle and a piece of statement text.
inline constexpr NdrParam kSetCommandParams[] = {kToken, kHandle, kInText};

// BindData: handle, column count n, columns, types, lengths.
inline constexpr NdrParam kBindDataParams[] = {
    kToken, kHandle, kInU32, {NDR_ARRAY, NDR_IN, 4, 4, 2, -1}, {NDR_ARRAY, NDR_IN, 4, 4, 2, -1},
    {NDR_ARRAY, NDR_IN, 4, 4, 2, -1},
};

// SelectNextNRows: handle, the block's capacity in bytes (back: the bytes
// filled), rows wanted, the row block, rows delivered.
inline constexpr NdrParam kSelectNextNRowsParams[] = {
    kToken, kHandle, kInOutU32, kInU32, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}, kOutU32,
};

// ReadText: handle, room in bytes (back: the bytes read), the buffer.
inline constexpr NdrParam kReadTextParams[] = {kToken, kHandle, kInOutU32, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}};

// GetErrorInformation: handle, a number out, a text of the size given by
// the last parameter.
inline constexpr NdrParam kErrorInformationParams[] = {
    kToken, kHandle, kOutU32, {NDR_ARRAY, NDR_OUT, 1, 1, 4, -1}, kInU32};

}  // namespace zav_remote_db
