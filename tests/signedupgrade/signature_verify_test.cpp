// The signature check on its own, against signatures made by the real
// minisign tool: prehashed and legacy, good and each kind of bad (altered
// bytes, another key, an altered trusted comment or global signature,
// another file's or version's comment, a damaged file), the key list of the
// machine setting, the machine's trust policy, and the one plain-name rule
// of the auto-upgrade client and the watcher.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "autoupgrade/au_journal.h"
#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_signature.h"
#include "autoupgrade/au_trust.h"
#include "support/testserver_process.h"
#include "support/upgrade_signing.h"

namespace fs = std::filesystem;
using namespace patchwell;

namespace {

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes as they are, which the signature checks depend on. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the caller signs or opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces line `index` (0-based) of a signature file's text.
std::string WithLine(const std::string& text, size_t index, const std::string& line)
{
    // getline drops each newline and the loop puts one back, so the result ends in a newline even
    // if the text did not. An index past the last line changes nothing.
    std::istringstream in(text);
    std::string out, l;
    for (size_t i = 0; std::getline(in, l); ++i) out += (i == index ? line : l) + "\n";
    return out;
}

std::string Line(const std::string& text, size_t index)
{
    // The line comes back without its newline, ready to be passed to WithLine. An index past the
    // end gives an empty string.
    std::istringstream in(text);
    std::string l;
    for (size_t i = 0; std::getline(in, l); ++i)
        if (i == index) return l;
    return "";
}

class SignatureVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry folder has to come first: its path becomes dir_, and the keys, the program
        // file and the signatures are all written below it.
        ASSERT_TRUE(registry_.Create("signedupgrade_"));
        dir_ = registry_.path();
        ASSERT_TRUE(signer_.Create(dir_ + "/key"));
        ASSERT_TRUE(other_.Create(dir_ + "/other"));
        MinisignKey key;
        // Only signer_'s key goes into keys_. A signature by other_ is therefore well formed but
        // made with a key that the check does not know.
        ASSERT_TRUE(ParsePublicKey(signer_.PublicKey(), &key));
        keys_.push_back(key);
        file_ = dir_ + "/QUILLET.EXE";
        WriteText(file_, std::string(100000, 'q') + "the new program");
    }

    // The check of the file against a signature file's text, for the name
    // QUILLET.EXE and version 1.0.1.0.
    SignatureCheck Check(const std::string& signatureText, const std::string& data)
    {
        // Text that does not parse ends here, before any key or file byte is looked at. Malformed
        // thus comes from the parser alone, and the other results come from the two verify calls
        // below.
        MinisignSignature signature;
        if (!ParseSignature(signatureText, &signature)) return SignatureCheck::Malformed;
        const std::string version = "1.0.1.0";
        const SignatureCheck fromBytes =
            VerifyBytes(signature, keys_, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                        "QUILLET.EXE", &version);
        // The file read from disk gives the same answer.
        const std::string path = dir_ + "/checked";
        WriteText(path, data);
        const int fd = ::open(path.c_str(), O_RDONLY);
        const SignatureCheck fromFile = VerifyFd(signature, keys_, fd, "QUILLET.EXE", &version);
        ::close(fd);
        // This is an EXPECT because the method returns a value, and gtest's ASSERT macros only
        // work in functions returning void. A disagreement fails the test, and the row is still
        // judged by the answer from memory.
        EXPECT_EQ(fromBytes, fromFile);
        return fromBytes;
    }

    std::string Signed(const UpgradeSigner& signer, bool legacy, const std::string& comment)
    {
        // Each call writes to the same path, so only the returned text lasts. The table below can
        // therefore hold several signatures of file_ side by side.
        const std::string out = dir_ + "/made.minisig";
        EXPECT_TRUE(signer.SignWithComment(file_, out, comment, legacy));
        return ReadText(out);
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the signers
    // whose keys were made inside it.
    TestRegistryFolder registry_;
    std::string dir_, file_;
    UpgradeSigner signer_, other_;
    std::vector<MinisignKey> keys_;
};

TEST_F(SignatureVerify, minisignsSignaturesPrehashedAndLegacyGoodAndEachKindOfBad)
{
    const std::string data = ReadText(file_);
    std::string altered = data;
    // One bit changes and the length stays the same: the file has 100000 + 15 bytes, so index
    // 50007 is hit and a 'q' becomes a 'p'.
    altered[altered.size() / 2] ^= 0x01;
    const std::string good = UpgradeSigner::Comment("QUILLET.EXE", "1.0.1.0");
    for (bool legacy : {false, true}) {
        const std::string form = legacy ? "legacy" : "prehashed";
        const std::string sig = Signed(signer_, legacy, good);
        // The algorithm bytes say which form minisign made.
        MinisignSignature parsed;
        ASSERT_TRUE(ParseSignature(sig, &parsed)) << form;
        EXPECT_EQ(parsed.prehashed, !legacy) << form;
        EXPECT_EQ(parsed.trustedComment, good) << form;

        // Comment and global signature of another file's signature: the
        // trusted comment then is not what was signed with this signature.
        const std::string otherFile = dir_ + "/other-file";
        WriteText(otherFile, "another program");
        const std::string otherSignature = dir_ + "/other-file.minisig";
        // The same trusted key signs this other file, so its comment and global signature are
        // genuine as a pair. Only their tie to the signature of QUILLET.EXE is missing.
        ASSERT_TRUE(signer_.SignWithComment(otherFile, otherSignature,
                                            UpgradeSigner::Comment("QUILLET.EXE", "9.9.9.9"), legacy));
        const std::string otherComment = ReadText(otherSignature);
        std::string swappedComment = WithLine(sig, 2, Line(otherComment, 2));
        swappedComment = WithLine(swappedComment, 3, Line(otherComment, 3));
        std::string flippedGlobal = Line(sig, 3);
        // The character is swapped for a different one in every case: 'A' becomes 'B', anything
        // else becomes 'A'. The line keeps its length and stays base64, so it still parses and
        // fails only in verification.
        flippedGlobal[10] = flippedGlobal[10] == 'A' ? 'B' : 'A';

        // The rows keep apart what could be confused. BadComment means the comment is not covered
        // by its global signature. WrongComment means it is properly signed but does not name
        // exactly this item and version: "QUILLET.EXE.OLD" and text added after the version both
        // fail, so a matching beginning is not enough.
        const struct {
            const char* what;
            std::string signature;
            std::string data;
            SignatureCheck expected;
        } cases[] = {
            {"good", sig, data, SignatureCheck::Good},
            {"altered bytes", sig, altered, SignatureCheck::BadSignature},
            {"a shorter file", sig, data.substr(0, data.size() - 1), SignatureCheck::BadSignature},
            {"another key", Signed(other_, legacy, good), data, SignatureCheck::UnknownKey},
            {"comment edited", WithLine(sig, 2, "trusted comment: file:QUILLET.EXE\tversion:9.9.9.9"), data,
             SignatureCheck::BadComment},
            {"comment of another signature", swappedComment, data, SignatureCheck::BadComment},
            {"global signature altered", WithLine(sig, 3, flippedGlobal), data, SignatureCheck::BadComment},
            {"another item", Signed(signer_, legacy, UpgradeSigner::Comment("portico.dll", "1.0.1.0")), data,
             SignatureCheck::WrongComment},
            {"another version", Signed(signer_, legacy, UpgradeSigner::Comment("QUILLET.EXE", "1.0.0.9")), data,
             SignatureCheck::WrongComment},
            {"minisign's own comment", Signed(signer_, legacy, "timestamp:1\tfile:QUILLET.EXE"), data,
             SignatureCheck::WrongComment},
            {"name only a prefix", Signed(signer_, legacy, UpgradeSigner::Comment("QUILLET.EXE.OLD", "1.0.1.0")),
             data, SignatureCheck::WrongComment},
            {"version with more after it", Signed(signer_, legacy, good + "\tmore"), data,
             SignatureCheck::WrongComment},
            {"cut short", sig.substr(0, sig.size() / 2), data, SignatureCheck::Malformed},
            {"no untrusted comment", WithLine(sig, 0, "comment: x"), data, SignatureCheck::Malformed},
            {"signature line damaged", WithLine(sig, 1, Line(sig, 1).substr(1)), data, SignatureCheck::Malformed},
            {"unknown algorithm", WithLine(sig, 1, "RXS" + Line(sig, 1).substr(3)), data, SignatureCheck::Malformed},
            {"a public key instead", ReadText(signer_.PublicKeyFile()), data, SignatureCheck::Malformed},
            {"a line after the end", sig + "extra\n", data, SignatureCheck::Malformed},
            {"empty", "", data, SignatureCheck::Malformed},
        };
        // Every row runs once per form, so a failure names the form as well as the case. Check
        // rewrites its data file each time, and no row depends on the one before.
        for (const auto& c : cases) EXPECT_EQ(Check(c.signature, c.data), c.expected) << form << ": " << c.what;
    }
}

TEST_F(SignatureVerify, keysOfTheSettingAreMinisignsPublicKeysAlone)
{
    MinisignKey key;
    // The key file as minisign writes it, and its base64 line alone.
    EXPECT_TRUE(ParsePublicKey(ReadText(signer_.PublicKeyFile()), &key));
    // keys_[0] was parsed in SetUp from the base64 line alone, so equal bytes here show that the
    // whole key file and the single line give the same key.
    EXPECT_EQ(std::memcmp(key.key, keys_[0].key, 32), 0);
    std::vector<MinisignKey> list;
    // A comma, a space and a line end all appear here as separators, and the closing newline adds
    // no empty key.
    EXPECT_TRUE(ParseTrustedKeys(signer_.PublicKey() + ", " + other_.PublicKey() + "\n", &list));
    EXPECT_EQ(list.size(), 2u);
    // Key files pasted whole, one after the other.
    EXPECT_TRUE(ParseTrustedKeys(ReadText(signer_.PublicKeyFile()) + ReadText(other_.PublicKeyFile()), &list));
    // The list already held two keys before this call. Two and not four shows that a successful
    // parse replaces the old content instead of adding to it.
    EXPECT_EQ(list.size(), 2u);
    // Blank text is a valid setting with no keys: the call succeeds and clears the two keys left
    // from the call before. This differs from bad text, which fails.
    EXPECT_TRUE(ParseTrustedKeys("  \n", &list));
    EXPECT_TRUE(list.empty());
    // The bad texts are a fragment, a good key followed by a stray word, a key four characters
    // short, and a key whose first three characters are changed. In the second, one good key does
    // not save the list.
    for (const std::string& bad : {std::string("RWQ"), signer_.PublicKey() + " garbage",
                                   signer_.PublicKey().substr(0, signer_.PublicKey().size() - 4),
                                   "RUQ" + signer_.PublicKey().substr(3)}) {
        // The list starts with one key so that both mistakes would show: a size of 0 would mean a
        // failed parse had cleared it, and 2 that it had added a key.
        list.assign(1, key);
        EXPECT_FALSE(ParseTrustedKeys(bad, &list)) << bad;
        EXPECT_EQ(list.size(), 1u) << "a bad list takes no key: " << bad;
    }
}

// The machine's setting decides: a trusted key, unsigned packages allowed
// or not.  A missing signature is taken only where unsigned packages are
// allowed; a bad one never.
TEST_F(SignatureVerify, theMachineSettingDecidesWhatIsTaken)
{
    const std::string version = "1.0.1.0";
    const std::string signature = file_ + ".minisig";
    ASSERT_TRUE(signer_.Sign(file_, "QUILLET.EXE", version));
    // This signature gets its own path, leaving the good one beside file_ untouched. Its comment
    // names the right item and version, so the key is the only thing wrong with it.
    const std::string foreign = dir_ + "/foreign.minisig";
    ASSERT_TRUE(other_.SignWithComment(file_, foreign, UpgradeSigner::Comment("QUILLET.EXE", version)));
    // Nothing is ever written to this path; it stands for a package without a signature.
    const std::string none = dir_ + "/none.minisig";
    // Allowing unsigned packages does not excuse a signature by an unknown key while a key is
    // trusted: that row stays Refused. With no key set there is nothing to check against, so in
    // the last row even a signed file counts as Unsigned.
    const struct {
        const char* what;
        std::string keys;
        bool allowUnsigned;
        std::string signature;
        FileTrust expected;
    } cases[] = {
        {"signed, key trusted", signer_.PublicKey(), false, signature, FileTrust::Signed},
        {"signed, key trusted among others", other_.PublicKey() + " " + signer_.PublicKey(), false, signature,
         FileTrust::Signed},
        {"signed, no key trusted", "", false, signature, FileTrust::Refused},
        {"signed, the setting damaged", "not a key", false, signature, FileTrust::Refused},
        {"another key's signature", signer_.PublicKey(), false, foreign, FileTrust::Refused},
        {"another key's signature, unsigned allowed", signer_.PublicKey(), true, foreign, FileTrust::Refused},
        {"no signature", signer_.PublicKey(), false, none, FileTrust::Refused},
        {"no signature, unsigned allowed", signer_.PublicKey(), true, none, FileTrust::Unsigned},
        {"no key, unsigned allowed", "", true, signature, FileTrust::Unsigned},
    };
    for (const auto& c : cases) {
        // The setting is stored and then loaded again for each row, so the test covers the way
        // through the registry too. If storing fails the test stops, since the row would otherwise
        // be judged by the setting of the row before.
        ASSERT_TRUE(UpgradeSigner::SetTrust(c.keys, c.allowUnsigned));
        const UpgradeTrust trust = LoadUpgradeTrust();
        const TrustVerdict verdict = CheckFileTrust(trust, -1, file_, c.signature, "QUILLET.EXE", &version);
        EXPECT_EQ(int(verdict.trust), int(c.expected)) << c.what << ": " << verdict.reason;
        // A reason is required for Unsigned as well as for Refused, so a file accepted without a
        // signature also has an explanation.
        if (c.expected != FileTrust::Signed) {
            EXPECT_FALSE(verdict.reason.empty()) << c.what;
        }
    }
    // Nothing set at all: nothing is taken.
    RegCloseHives();
    // The last row left unsigned packages allowed. Without this removal that setting would still
    // be found, and the checks for an unset machine would fail.
    fs::remove_all(dir_ + "/HKLM.db");
    const UpgradeTrust unset = LoadUpgradeTrust();
    EXPECT_TRUE(unset.keys.empty());
    EXPECT_FALSE(unset.allowUnsigned);
    // The signature used here is the good one, so the refusal comes from the absence of any
    // setting and not from a fault in the file.
    EXPECT_EQ(int(CheckFileTrust(unset, -1, file_, signature, "QUILLET.EXE", &version).trust),
              int(FileTrust::Refused));
}

// One rule serves the auto-upgrade client's items and the watcher's list
// and journal.
TEST(PlainNameRule, theClientAndTheWatcherRefuseTheSameNames)
{
    // Spaces inside a name are fine, but a leading dot or dash, either kind of slash and control
    // characters are not. Two dots in a row are refused even in the middle, as in "a..b".
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"QUILLET.EXE", true},  {"a b.dat", true},       {"QUILLET.EXE.minisig", true},
        {"", false},            {".vigilo-journal", false}, {".", false},
        {"..", false},          {"a..b", false},         {"-rf", false},
        {"sub/file", false},    {"back\\slash", false},  {"bell\x07.dat", false},
        {"new\nline", false},   {"del\x7f", false},
    };
    for (const auto& c : cases) {
        // Both functions are held to the same column, so a change to one rule without the other
        // fails here.
        EXPECT_EQ(IsPlainItemName(c.name), c.plain) << c.name;
        EXPECT_EQ(patchwell::IsPlainName(c.name), c.plain) << c.name;
        // As a package item, required or not.
        for (const char* mark : {"", "REQUIRED!"}) {
            // The name is judged without the mark in front of it. "REQUIRED!-rf" begins with a
            // letter but must be refused like "-rf", and the mark alone must be refused as an
            // empty name.
            _AutoUpgradePackageItem raw{};
            std::snprintf(raw.name, sizeof raw.name, "%s%s", mark, c.name);
            std::snprintf(raw.version, sizeof raw.version, "1.0.0.0");
            PackageItem item;
            const ItemVerdict verdict = ReadPackageItem(raw, &item);
            if (std::string(c.name) == "." || std::string(c.name) == "..") {
                EXPECT_NE(verdict, ItemVerdict::Use) << c.name;
            } else {
                // Only use or no use is compared, so this does not fix which of the other verdicts
                // a refused name gets.
                EXPECT_EQ(verdict == ItemVerdict::Use, c.plain) << mark << c.name;
            }
        }
    }
}

}  // namespace
