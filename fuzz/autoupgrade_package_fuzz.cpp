// Fuzz target: the auto-upgrade client's reading of a package block.  The
// input is the stub data of an OpenPackage2 answer: the NDR engine takes it
// apart into the block, then every item the block may describe is read as
// the package code reads it (count held to the room, names terminated
// within their field and checked, versions compared, by their counts and
// in the replay bar's order).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "autoupgrade/au_interface.h"
#include "autoupgrade/au_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    auto block = std::make_unique<_AutoUpgradePackageBlock>();
    std::memset(block.get(), 0, sizeof *block);
    uint32_t token = 0, result = 0;
    void* args[] = {&token, block.get()};
    const NdrProcedure& proc = AutoUpgradeRpcInterface.procedures[kAuOpenPackage2];
    if (NdrUnmarshalResponse(proc, args, data, size, &result) != 0) {
        // Not a well-formed answer: read the bytes as a block image as well.
        std::memcpy(block.get(), data, size < sizeof *block ? size : sizeof *block);
    }
    const uint32_t count = patchwell::PackageItemCount(*block);
    if (count > ZAV_AU_MAX_PACKAGE_ITEMS) __builtin_trap();
    const char* previous = "";
    for (uint32_t i = 0; i < count; ++i) {
        patchwell::PackageItem item;
        if (patchwell::ReadPackageItem(block->items[i], &item) != patchwell::ItemVerdict::Use) continue;
        if (!patchwell::IsPlainItemName(item.name) || item.name.size() >= sizeof block->items[i].name)
            __builtin_trap();
        int forward = patchwell::CompareVersionTexts(item.version.c_str(), previous);
        int backward = patchwell::CompareVersionTexts(previous, item.version.c_str());
        // Three numbers against four is lower, four against three equal:
        // the order is antisymmetric only between texts of one count.
        int64_t x[4], y[4];
        const bool sameCount = patchwell::ReadVersionNumbers(item.version.c_str(), x) ==
                               patchwell::ReadVersionNumbers(previous, y);
        if (forward < -1 || forward > 1 || (sameCount && forward != -backward)) __builtin_trap();
        // The replay bar's order is total: antisymmetric, and a text it
        // reads is the version of its fields.
        const int bar = patchwell::CompareSignedVersions(item.version, previous);
        if (bar < -1 || bar > 1 || bar != -patchwell::CompareSignedVersions(previous, item.version)) __builtin_trap();
        int64_t fields[4];
        const int n = patchwell::ReadSignedVersion(item.version, fields);
        if (n < 0 || n > 4 || (n > 0 && patchwell::CompareSignedVersions(item.version, item.version) != 0))
            __builtin_trap();
        for (int f = 0; f < 4; ++f)
            if (fields[f] < 0 || fields[f] > INT32_MAX || (f >= n && fields[f] != 0)) __builtin_trap();
        previous = block->items[i].version;
        (void)patchwell::IsCodecItemName(item.name.c_str());
    }
    return 0;
}
