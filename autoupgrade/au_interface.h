// The auto-upgrade interface AUIF: its package records and its fourteen
// procedures as one table of rows (generated from
// autoupgrade/au_interface.idl), which drives the client's stubs, its tunnel calls ("_AUIF_" and the procedure name, client type 7)
// and the test server's answers.  The table lives in headers (inline
// constants) so that Patchwell, the test server and the fuzz targets each
// build it without sharing a symbol.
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

// The procedure numbers, their count, the rows, the interface's record
// AutoUpgradeRpcInterface and its table AutoUpgradeServiceTable (client
// type 7), generated from the interface's description
// (autoupgrade/au_interface.idl).
#include "autoupgrade/au_interface_identity.h"
