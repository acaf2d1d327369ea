// Test equipment: the auto-upgrade server's package store.  Packages are
// folders "DIR/<product>/<application>" (a '\' of the application is a
// sub-folder) holding the item files and a manifest "manifest.tsv", read
// anew at every Connect.  A manifest line (tab-separated):
//   name  version  required  modified  created  accessed  [file  [serve]]
// name may carry "\xHH" escapes (a hostile server's control characters);
// required is 0 or 1 (1 sends the name with "REQUIRED!" in front); times
// are GMT "YYYY-MM-DD HH:MM:SS", or "-" for the file's own modification
// time; file is the item's data file in the folder (default: the name),
// "-" for none (an empty item); serve "flip" sends the data with its
// middle byte inverted (altered on its way), "cut:N" ends the stream after
// N bytes (short blocks, then empty ones), "size:N" reports N bytes as the
// item's size whatever the file holds, "-" as it is.  A signed
// package carries "NAME.minisig" items beside its items; a hostile one
// leaves them out, alters them, or serves another item's or key's (the
// file column).  '#' lines are comments.  The store counts the blocks it
// serves: "served.tsv" in the package's folder lists, after every block,
// each item served with its block count over all sessions (tab-separated).
//
// Fault switches: Connect answers a status; a transfer fails after N
// blocks; every block is slowed; the block count reports more items than
// the block holds; a block answers a count one larger than the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "autoupgrade/au_interface.h"
#include "rpcrt/dcerpc_server.h"

struct PackageStoreFaults {
    int32_t connectStatus = 0;     // nonzero: every Connect answers it
    long failAfterBlocks = -1;     // >= 0: the block after N blocks of an item answers 1726 as a status
    unsigned slowBlockMs = 0;      // pause before each block
    long reportedItemCount = -1;   // >= 0: the count OpenPackage2 reports
    bool countBeyondBuffer = false;  // every block answers count = size + 1
};

void SetPackageFolder(const std::string& folder);
void SetPackageStoreFaults(const PackageStoreFaults& faults);

std::vector<dcerpc::RpcHandler> MakeAutoUpgradeHandlers();
