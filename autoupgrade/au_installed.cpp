// The installed state (see au_installed.h).  The reader takes outside
// bytes (whatever is in the client folder) and accepts only what the
// writer produces.
#include "autoupgrade/au_installed.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_plain_name.h"
#include "platform/replace_file.h"

namespace patchwell {

namespace {

constexpr size_t kMaxItems = 10000;
constexpr size_t kMaxStateSize = 4u << 20;

}  // namespace

bool IsStateVersion(std::string_view version)
{
    if (version.empty() || version.size() > 64) return false;
    for (unsigned char c : version)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

std::string FormatInstalledState(const InstalledState& state)
{
    std::string text = "vigilo-installed 1\n";
    for (const InstalledItem& item : state.items) text += "item " + item.version + " " + item.name + "\n";
    return text + "end\n";
}

bool ParseInstalledState(std::string_view text, InstalledState* state)
{
    InstalledState out;
    bool header = false, end = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) return false;  // every record ends its line
        std::string_view line = text.substr(0, nl);
        text = text.substr(nl + 1);
        if (end) return false;  // nothing after "end"
        if (!header) {
            if (line != "vigilo-installed 1") return false;
            header = true;
        } else if (line == "end") {
            end = true;
        } else if (line.substr(0, 5) == "item ") {
            line.remove_prefix(5);
            const size_t blank = line.find(' ');
            if (blank == std::string_view::npos) return false;
            const std::string_view version = line.substr(0, blank), name = line.substr(blank + 1);
            if (!IsStateVersion(version) || !IsPlainItemName(name) || FindInstalled(out, name)) return false;
            out.items.push_back({std::string(name), std::string(version)});
            if (out.items.size() > kMaxItems) return false;
        } else {
            return false;
        }
    }
    if (!end) return false;
    *state = std::move(out);
    return true;
}

int ReadInstalledState(const std::string& clientFolder, InstalledState* state)
{
    const std::string path = clientFolder + "/" + kInstalledStateName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > kMaxStateSize) {
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return ParseInstalledState(text, state) ? 1 : -1;
}

int WriteInstalledState(const std::string& clientFolder, const InstalledState& state)
{
    // Not a ReplacementFile: a run after a kill must find the part file a
    // killed writer left (the watcher removes it), so its name is fixed; the
    // writers (the watcher, and the client before it starts the watcher)
    // never run at once.
    const std::string path = clientFolder + "/" + kInstalledStateName;
    const std::string part = path + kInstalledStatePartSuffix;
    ::unlink(part.c_str());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    const std::string text = FormatInstalledState(state);
    int error = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(part.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(part.c_str());
        return error;
    }
    const int folder = ::open(clientFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    error = ::fsync(folder) == 0 ? 0 : errno;
    ::close(folder);
    return error;
}

const InstalledItem* FindInstalled(const InstalledState& state, std::string_view name)
{
    for (const InstalledItem& item : state.items)
        if (item.name.size() == name.size() && ::strncasecmp(item.name.data(), name.data(), name.size()) == 0)
            return &item;
    return nullptr;
}

void RecordInstalled(InstalledState* state, std::string_view name, std::string_view version)
{
    for (size_t i = 0; i < state->items.size(); ++i) {
        InstalledItem& item = state->items[i];
        if (item.name.size() != name.size() || ::strncasecmp(item.name.data(), name.data(), name.size()) != 0)
            continue;
        if (version.empty()) state->items.erase(state->items.begin() + long(i));
        else item = {std::string(name), std::string(version)};
        return;
    }
    if (!version.empty()) state->items.push_back({std::string(name), std::string(version)});
}

bool OlderThanInstalled(const InstalledState& state, std::string_view name, const std::string& version,
                        std::string* recorded)
{
    const InstalledItem* item = FindInstalled(state, name);
    if (!item || CompareVersionTexts(version.c_str(), item->version.c_str()) >= 0) return false;
    *recorded = item->version;
    return true;
}

}  // namespace patchwell
