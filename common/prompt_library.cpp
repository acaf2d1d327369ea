// Packing a prompt book into its voice library file.  The new library is
// written beside the old one under a temporary name and put in place by
// rename once it is complete, so that the voice-response service never
// reads half a library and a failed build leaves the old one intact.
#include "common/prompt_library.h"

#include "common/file_names.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IDS_COULDNT_CREATE_VOICE_LIBRARY = 25226; // "Couldn't create voice library [%s] (Error %d)"
constexpr size_t kCopyBlock = 16384;

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// A text field of a record as a string: up to its zero, or empty when the
// field holds no zero at all (a malformed field, refused as a name).
std::string FieldText(const char* field, size_t size)
{
    const size_t length = strnlen(field, size);
    return length == size ? std::string() : std::string(field, length);
}

// The message text with its "%s" and "%d" filled in order; other conversions
// are left as they stand, so that a translated text can never act as a
// format of its own.
CString FillMessage(const CString& pattern, const CString& path, DWORD error)
{
    CString text;
    const std::string_view p = pattern.view();
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 1 < p.size()) {
            const char kind = p[i + 1];
            if (kind == 's') {
                text += path;
                ++i;
                continue;
            }
            if (kind == 'd') {
                text.AppendFormat("%d", static_cast<int>(error));
                ++i;
                continue;
            }
            if (kind == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += p[i];
    }
    return text;
}

int Refuse(const CString& path, DWORD error)
{
    SetLastError(error);
    const CString text = FillMessage(CTMVString(IDS_COULDNT_CREATE_VOICE_LIBRARY, 1), path, error);
    CommonMessageBox(text.GetString(), IDS_ERROR_CAPTION, static_cast<int>(MB_OK | MB_ICONWARNING));
    return 0;
}

void PutLE32(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at[2] = static_cast<unsigned char>(value >> 16);
    at[3] = static_cast<unsigned char>(value >> 24);
}

// Opens a prompt file for reading; -1 when it is missing or not a file.
int OpenPrompt(const CString& path)
{
    const std::string native = NativeFileName(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int QuietBuildVoiceLibrary(const char* root, _PromptLibraryFixedRecord* library)
{
    if (root == nullptr || library == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string libraryName = FieldText(library->VoiceLibraryPath, sizeof library->VoiceLibraryPath);
    const std::string booksName = FieldText(library->BooksPath, sizeof library->BooksPath);
    const CString libraryPath = CString(root) + "/LIBRARY/" + libraryName.c_str();
    // Both names come from a database row and become path elements here:
    // a name that could reach outside its folder is refused.
    if (!IsPlainFileName(libraryName.c_str()) || !IsPlainFileName(booksName.c_str()))
        return Refuse(libraryPath, ERROR_INVALID_NAME);

    // Readable by the voice-response service whatever the umask.
    ReplacementFile out(NativeFileName(libraryPath), 0644);
    if (const int err = out.Open()) {
        // The file is new, so "no such entry" can only be its folder.
        const DWORD error = err == ENOENT ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(err);
        return Refuse(libraryPath, error);
    }

    // The part file goes with `out` on every early return.
    auto fail = [&](int err) { return Refuse(libraryPath, SetLastErrorFromErrno(err)); };

    const bool big = library->Type == 1;
    const int entries = big ? kVoiceLibraryEntriesType1 : kVoiceLibraryEntriesOther;
    uint64_t dataOffset = big ? kVoiceLibraryDataStartType1 : kVoiceLibraryDataStartOther;
    std::vector<unsigned char> index(static_cast<size_t>(entries) * kVoiceLibraryEntrySize, 0);
    std::vector<char> block(kCopyBlock);
    const CString books = CString(root) + "/BOOKS/" + booksName.c_str() + "/";

    for (int n = 0; n < entries; ++n) {
        CString promptPath;
        if (big)
            promptPath.Format("%s%d.vox", books.GetString(), n);
        else
            promptPath.Format("%s%08d.vox", books.GetString(), n);
        Descriptor in(OpenPrompt(promptPath));
        if (in.get() < 0 && big) {
            // A missing prompt of a large library is played as its last one.
            CString replacement;
            replacement.Format("%s%d.vox", books.GetString(), kVoiceLibraryEntriesType1 - 1);
            in.reset(OpenPrompt(replacement));
        }
        if (in.get() < 0)
            continue; // the entry stays all zero

        // The bytes are copied until the prompt ends; the entry records what
        // was copied, so that index and data always agree.
        uint64_t copied = 0;
        for (;;) {
            const ssize_t got = ::read(in.get(), block.data(), block.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (dataOffset + copied + static_cast<uint64_t>(got) > 0xFFFFFFFFu)
                return fail(EFBIG);
            if (!WriteAllAt(out.fd(), block.data(), static_cast<size_t>(got),
                            static_cast<off_t>(dataOffset + copied)))
                return fail(errno);
            copied += static_cast<uint64_t>(got);
        }
        unsigned char* entry = index.data() + static_cast<size_t>(n) * kVoiceLibraryEntrySize;
        PutLE32(entry + 4, static_cast<uint32_t>(dataOffset));
        PutLE32(entry + 8, static_cast<uint32_t>(copied));
        dataOffset += copied;
    }

    if (!WriteAllAt(out.fd(), index.data(), index.size(), 0))
        return fail(errno);
    // The data area starts at its fixed place even when no prompt was found.
    if (::ftruncate(out.fd(), static_cast<off_t>(dataOffset)) != 0)
        return fail(errno);
    if (const int err = out.Commit())
        return fail(err);
    SetLastError(ERROR_SUCCESS);
    return 1;
}
