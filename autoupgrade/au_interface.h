// The auto-upgrade interface AUIF (03434f7c-1e87-11d3-8bf3-006008a96710 1.2):
// its package records and its fourteen procedures as one table of rows,
// which drives the client's stubs, its tunnel calls ("_AUIF_" and the
// procedure name, client type 7) and the test server's answers.  The table
// lives in this header (inline constants) so that Patchwell, the test
// server and the fuzz targets each build it without sharing a symbol.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/timestamp.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// One item of a package as OpenPackage2 describes it.
struct _AutoUpgradePackageItem {
    char name[128];     // file name; "REQUIRED!" in front marks a required item
    char version[64];   // "%d.%d.%d.%d"
    uint32_t size;      // bytes
    _qdTIMESTAMP_STRUCT modified;  // GMT
    _qdTIMESTAMP_STRUCT created;
    _qdTIMESTAMP_STRUCT accessed;
};
static_assert(sizeof(_AutoUpgradePackageItem) == 244);
static_assert(alignof(_AutoUpgradePackageItem) == 4);
static_assert(offsetof(_AutoUpgradePackageItem, version) == 128);
static_assert(offsetof(_AutoUpgradePackageItem, size) == 192);
static_assert(offsetof(_AutoUpgradePackageItem, modified) == 196);
static_assert(offsetof(_AutoUpgradePackageItem, created) == 212);
static_assert(offsetof(_AutoUpgradePackageItem, accessed) == 228);

constexpr uint32_t ZAV_AU_MAX_PACKAGE_ITEMS = 75;

struct _AutoUpgradePackageBlock {
    uint32_t count;
    _AutoUpgradePackageItem items[ZAV_AU_MAX_PACKAGE_ITEMS];
};
static_assert(sizeof(_AutoUpgradePackageBlock) == 18304);
static_assert(offsetof(_AutoUpgradePackageBlock, items) == 4);

// The block size of a download.
constexpr uint32_t ZAV_AU_TRANSFER_BLOCK = 32768;

constexpr uint16_t ZAV_AU_PROCEDURE_COUNT = 14;
// The tunnel's selector of the interface (its client type).
constexpr int ZAV_AU_TUNNEL_SELECTOR = 7;

enum AutoUpgradeOpnum : uint16_t {
    kAuHelloProc = 0,
    kAuConnect = 1,
    kAuOpenPackage = 2,
    kAuNextPackageItem = 3,
    kAuGetItemData = 4,
    kAuRetrieveFileBlock = 5,
    kAuDisconnect = 6,
    kAuGetDate = 7,
    kAuGetSize = 8,
    kAuTransferBuffer = 9,
    kAuRedirectSinkTo = 10,
    kAuGetVersionBlockInfo = 11,
    kAuOpenPackage2 = 12,
    kAuTransferBuffer2 = 13,
};

namespace zav_au_rows {

using namespace zav_service_rows;

inline constexpr NdrParam kTokenOnly[] = {kToken};

// Connect: client name, product, application, major, minor, token out.
inline constexpr NdrParam kConnectParams[] = {kInText, kInText, kInText, kInU32, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kConnectTunnel[] = {{2, 0, kTunnelTextLength}, {2, 1, kTunnelTextLength},
                                                         {2, 2, kTunnelTextLength}, {0, 3, 4},
                                                         {0, 4, 4},                 {1, 5, 4}};

// GetItemData, GetVersionBlockInfo: a name, size bytes out, size.
inline constexpr NdrParam kNamedBytesParams[] = {kToken, kInText, {NDR_ARRAY, NDR_OUT, 1, 1, 3, -1}, kInU32};
inline constexpr ZavTunnelDescriptor kNamedBytesTunnel[] = {{2, 1, kTunnelTextLength}, {1, 2, 1, 3}, {0, 3, 4}};

inline constexpr NdrParam kDateParams[] = {kToken, {NDR_RECORD, NDR_OUT, sizeof(_qdTIMESTAMP_STRUCT), 4, -1, -1}};
inline constexpr ZavTunnelDescriptor kDateTunnel[] = {{1, 1, int32_t(sizeof(_qdTIMESTAMP_STRUCT))}};

inline constexpr NdrParam kSizeParams[] = {kToken, kOutU32};
inline constexpr ZavTunnelDescriptor kSizeTunnel[] = {{1, 1, 4}};

// TransferBuffer: size bytes out, size, count out.
inline constexpr NdrParam kTransferParams[] = {kToken, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kTransferTunnel[] = {{1, 1, 1, 2}, {0, 2, 4}, {1, 3, 4}};

inline constexpr NdrParam kTextParams[] = {kInText};
inline constexpr ZavTunnelDescriptor kTextTunnel[] = {{2, 0, kTunnelTextLength}};

inline constexpr NdrParam kPackage2Params[] = {
    kToken, {NDR_RECORD, NDR_OUT, sizeof(_AutoUpgradePackageBlock), 4, -1, -1}};
inline constexpr ZavTunnelDescriptor kPackage2Tunnel[] = {{1, 1, int32_t(sizeof(_AutoUpgradePackageBlock))}};

// TransferBuffer2: a name, size bytes out, size, count out.
inline constexpr NdrParam kTransfer2Params[] = {kToken, kInText, {NDR_ARRAY, NDR_OUT, 1, 1, 3, -1}, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kTransfer2Tunnel[] = {
    {2, 1, kTunnelTextLength}, {1, 2, 1, 3}, {0, 3, 4}, {1, 4, 4}};

#define ZAV_AU_ROW(op, name, params, token, tunnel) \
    {op, name, params, Count(params), token, "_AUIF_" name, tunnel, Count(tunnel)}
#define ZAV_AU_TOKEN_ROW(op, name) {op, name, kTokenOnly, 1, true, "_AUIF_" name, nullptr, 0}

inline constexpr ZavServiceProcedure kRows[] = {
    {kAuHelloProc, "HelloProc", nullptr, 0, false, "_AUIF_HelloProc", nullptr, 0},
    ZAV_AU_ROW(kAuConnect, "Connect", kConnectParams, false, kConnectTunnel),
    ZAV_AU_TOKEN_ROW(kAuOpenPackage, "OpenPackage"),
    ZAV_AU_TOKEN_ROW(kAuNextPackageItem, "NextPackageItem"),
    ZAV_AU_ROW(kAuGetItemData, "GetItemData", kNamedBytesParams, true, kNamedBytesTunnel),
    ZAV_AU_TOKEN_ROW(kAuRetrieveFileBlock, "RetrieveFileBlock"),
    ZAV_AU_TOKEN_ROW(kAuDisconnect, "Disconnect"),
    ZAV_AU_ROW(kAuGetDate, "GetDate", kDateParams, true, kDateTunnel),
    ZAV_AU_ROW(kAuGetSize, "GetSize", kSizeParams, true, kSizeTunnel),
    ZAV_AU_ROW(kAuTransferBuffer, "TransferBuffer", kTransferParams, true, kTransferTunnel),
    ZAV_AU_ROW(kAuRedirectSinkTo, "RedirectSinkTo", kTextParams, false, kTextTunnel),
    ZAV_AU_ROW(kAuGetVersionBlockInfo, "GetVersionBlockInfo", kNamedBytesParams, true, kNamedBytesTunnel),
    ZAV_AU_ROW(kAuOpenPackage2, "OpenPackage2", kPackage2Params, true, kPackage2Tunnel),
    ZAV_AU_ROW(kAuTransferBuffer2, "TransferBuffer2", kTransfer2Params, true, kTransfer2Tunnel),
};

#undef ZAV_AU_ROW
#undef ZAV_AU_TOKEN_ROW

static_assert(NumbersUnique<ZAV_AU_PROCEDURE_COUNT>(kRows), "two rows of the auto-upgrade table share a number");
static_assert(std::size(kRows) == ZAV_AU_PROCEDURE_COUNT, "every auto-upgrade procedure has a row");

inline constexpr auto kProcedures = MakeProcedures<ZAV_AU_PROCEDURE_COUNT>(kRows);

}  // namespace zav_au_rows

inline constexpr NdrInterface AutoUpgradeRpcInterface = {
    "AUIF",
    {{0x03434f7c, 0x1e87, 0x11d3, {0x8b, 0xf3, 0x00, 0x60, 0x08, 0xa9, 0x67, 0x10}}, 1, 2},
    zav_au_rows::kProcedures.data(),
    ZAV_AU_PROCEDURE_COUNT,
};

inline constexpr ZavServiceTable AutoUpgradeServiceTable = {&AutoUpgradeRpcInterface, ZAV_AU_TUNNEL_SELECTOR,
                                                            zav_au_rows::kRows, std::size(zav_au_rows::kRows)};
