// The watcher's journal: its text form, its reader and its atomic writer.
// The reader takes outside bytes (whatever a killed run or a stranger left
// in the folder) and accepts only what the writer produces.
#include "autoupgrade/au_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "autoupgrade/au_plain_name.h"
#include "autoupgrade/set_aside.h"
#include "platform/small_file.h"

namespace patchwell {

namespace {

constexpr size_t kMaxJournalSize = 4u << 20;
// The part file earlier writers gave the journal, of one fixed name.
constexpr const char* kOldPartSuffix = ".part";

// These words must stay the same as those ParseJournal compares with, or a journal just written
// would be read as damaged. The return after the switch serves only a value outside the enum.
const char* StateWord(FileState s)
{
    switch (s) {
    case FileState::Pending: return "pending";
    case FileState::BackedUp: return "backedup";
    case FileState::Staged: return "staged";
    case FileState::Replaced: return "replaced";
    }
    return "pending";
}

const char* PhaseWord(Phase p)
{
    switch (p) {
    case Phase::Replace: return "replace";
    case Phase::Installers: return "installers";
    case Phase::Cleanup: return "cleanup";
    }
    return "replace";
}

// The next blank-separated word of `line`, removed from it.
std::string_view Word(std::string_view& line)
{
    // Exactly one blank is taken off, so two blanks in a row yield an empty word, which the
    // callers' checks refuse. The last word leaves `line` empty.
    size_t end = line.find(' ');
    std::string_view word = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    return word;
}

// Accepts only the form std::to_string writes, so each value has one spelling: "0" passes, "007",
// "+7" and "" do not. *value is set only on success.
bool Number(std::string_view word, uint64_t limit, uint64_t* value)
{
    // UINT64_MAX, 18446744073709551615, has 20 digits, so nothing longer can fit.
    if (word.empty() || word.size() > 20) return false;
    if (word.size() > 1 && word[0] == '0') return false;  // the writer never pads
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, so v cannot wrap. With limit 2147483647 and v 214748364, a
        // digit 7 gives (limit - 7) / 10 = 214748364 and passes; a digit 8 gives 214748363 and is
        // refused.
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

}  // namespace

bool IsPlainName(std::string_view name) { return IsPlainItemName(name); }

bool IsJournalHash(std::string_view text)
{
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Nothing is checked here: hashes and names must already be in the form ParseJournal takes. An
// empty old hash becomes "-" so that the field count stays fixed, and the name comes last because
// it may hold blanks.
std::string FormatJournal(const Journal& journal)
{
    std::string text = "vigilo-journal 2\nclient " + std::to_string(journal.clientType) + "\nphase " +
                       PhaseWord(journal.phase) + "\n";
    for (const JournalEntry& e : journal.entries)
        text += std::string("file ") + StateWord(e.state) + (e.hadOld ? " 1 " : " 0 ") + std::to_string(e.size) +
                " " + e.newHash + " " + (e.oldHash.empty() ? "-" : e.oldHash) + " " + e.name + "\n";
    return text + "end\n";
}

// The header comes first, then client and phase once each in either order, then files, then "end".
// A repeated client or phase line matches no branch and refuses the text. *journal is changed only
// on success.
bool ParseJournal(std::string_view text, Journal* journal)
{
    Journal out;
    bool header = false, client = false, phase = false, end = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        if (nl == std::string_view::npos) return false;  // every record ends its line
        std::string_view line = text.substr(0, nl);
        // Word cuts the line up, so the uncut line is kept for the "end" test: by its first word
        // alone, "end x" would pass.
        const std::string_view whole = line;
        text = text.substr(nl + 1);
        if (end) return false;  // nothing after "end"
        std::string_view word = Word(line);
        if (!header) {
            if (word != "vigilo-journal" || line != "2") return false;
            header = true;
        } else if (word == "client" && !client) {
            uint64_t v = 0;
            if (!Number(line, 0x7fffffff, &v)) return false;
            out.clientType = int(v);
            client = true;
        } else if (word == "phase" && !phase) {
            if (line == "replace") out.phase = Phase::Replace;
            else if (line == "installers") out.phase = Phase::Installers;
            else if (line == "cleanup") out.phase = Phase::Cleanup;
            else return false;
            phase = true;
        } else if (word == "file" && client && phase) {
            JournalEntry e;
            std::string_view state = Word(line);
            if (state == "pending") e.state = FileState::Pending;
            else if (state == "backedup") e.state = FileState::BackedUp;
            else if (state == "staged") e.state = FileState::Staged;
            else if (state == "replaced") e.state = FileState::Replaced;
            else return false;
            std::string_view had = Word(line);
            if (had != "0" && had != "1") return false;
            e.hadOld = had == "1";
            if (!Number(Word(line), UINT64_MAX, &e.size)) return false;
            // The two declarators run left to right, each taking the next word; swapping them
            // would swap the hashes.
            const std::string_view newHash = Word(line), oldHash = Word(line);
            // "-" is allowed whatever the had-old flag says: an entry can be marked as having an
            // old file before that file's hash is known.
            if (!IsJournalHash(newHash) || (oldHash != "-" && !IsJournalHash(oldHash))) return false;
            e.newHash = std::string(newHash);
            if (oldHash != "-") e.oldHash = std::string(oldHash);
            if (!IsPlainName(line)) return false;
            e.name = std::string(line);
            out.entries.push_back(std::move(e));
            // Tested after the push, so 10000 entries pass and the next one refuses the journal.
            if (out.entries.size() > 10000) return false;
        } else if (whole == "end" && client && phase) {
            end = true;
        } else {
            return false;
        }
    }
    if (!end) return false;
    *journal = std::move(out);
    return true;
}

int ReadJournal(const std::string& clientFolder, Journal* journal, int* error)
{
    std::string text;
    int err = 0;
    const SmallFileRead read = ReadSmallFile(clientFolder + "/" + kJournalName, kMaxJournalSize, &text, &err);
    if (error) *error = err;
    if (read == SmallFileRead::Missing) return 0;
    // Kept apart from -1 because lack of permission says nothing about the content. WriteJournal
    // makes the file with mode 0600, so a process of another ordinary user ends up here.
    if (read == SmallFileRead::Failed && (err == EACCES || err == EPERM)) return -2;
    // Anything else that is not a whole, well-formed journal is -1, and *journal then keeps what
    // the caller had in it.
    return read == SmallFileRead::Read && ParseJournal(text, journal) ? 1 : -1;
}

bool WriteJournal(const std::string& clientFolder, const Journal& journal)
{
    const int error = WriteSmallFile(clientFolder + "/" + kJournalName, FormatJournal(journal), 0600);
    // Set last from the returned code, so the caller finds the write's own error; after a success
    // errno is 0.
    errno = error;
    return error == 0;
}

bool RemoveJournal(const std::string& clientFolder)
{
    const std::string path = clientFolder + "/" + kJournalName;
    // A journal already gone counts as removed, and the folder is still synced. False can
    // therefore also mean that the name is gone but the sync failed, so the removal may not
    // outlast a crash.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return SyncFolder(clientFolder);
}

void RemoveStaleJournalParts(const std::string& clientFolder)
{
    RemoveReplacementParts(clientFolder, kJournalName);
    ::unlink((clientFolder + "/" + kJournalName + kOldPartSuffix).c_str());
}

std::string JournalAside::Text() const
{
    // The new name takes precedence; `removed` matters only when the rename gave none.
    if (!name.empty()) return name;
    return removed ? "(removed)" : "(neither moved nor removed: it is left as it is)";
}

JournalAside SetJournalAside(const std::string& clientFolder)
{
    JournalAside aside;
    aside.name = SetAside(clientFolder + "/" + kJournalName);
    if (aside.name.empty()) {
        const std::string path = clientFolder + "/" + kJournalName;
        // errno is looked at before SyncFolder, which could change it. A journal that is no longer
        // there counts as removed, since it cannot stop a start either.
        aside.removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
        SyncFolder(clientFolder);
    }
    return aside;
}

}  // namespace patchwell
