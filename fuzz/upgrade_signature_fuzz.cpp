// Fuzz target: the parsers of upgrade signatures and trusted keys.  The
// input is a signature file as an upgrade server may send it, or the
// machine setting's key list; whatever they accept must hold to the shape
// they promise, and a check against no trusted key must say so.
// fuzz-link: PkgConfig::SODIUM
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "autoupgrade/au_signature.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    patchwell::MinisignSignature signature;
    if (patchwell::ParseSignature(text, &signature)) {
        if (size > patchwell::kMaxSignatureFileSize || signature.trustedComment.size() > 1024) std::abort();
        for (unsigned char c : signature.trustedComment)
            if ((c < 0x20 && c != '\t') || c == 0x7f) std::abort();
        const std::vector<patchwell::MinisignKey> none;
        if (patchwell::VerifyBytes(signature, none, data, size, "QUILLET.EXE", nullptr) !=
            patchwell::SignatureCheck::UnknownKey)
            std::abort();
        std::string version;
        if (patchwell::CommentNamesFile(signature.trustedComment, "QUILLET.EXE", &version) &&
            version.find('\t') != std::string::npos)
            std::abort();
    }
    patchwell::MinisignKey key;
    (void)patchwell::ParsePublicKey(text, &key);
    std::vector<patchwell::MinisignKey> keys;
    if (patchwell::ParseTrustedKeys(text, &keys) && keys.size() > 64) std::abort();
    return 0;
}
