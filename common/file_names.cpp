// Path splitting for CFileName and the KPXDN_ path helpers.  The split
// follows the run-time library's rules: a drive is a letter and a colon at
// the start, the directory runs to the last separator, and the extension
// starts at the last point of the file name.
#include "common/file_names.h"

#include <cctype>
#include <string_view>

namespace {

// Position of the last '\' or '/' in the text, or npos.
size_t LastSeparator(std::string_view text)
{
    for (size_t i = text.size(); i > 0; --i) {
        if (IsPathSeparator(text[i - 1]))
            return i - 1;
    }
    return std::string_view::npos;
}

} // namespace

CFileName::CFileName(const char* path)
{
    SetPath(path);
}

void CFileName::SetPath(const char* path)
{
    m_fullPath = path ? path : "";
    std::string_view rest = m_fullPath.view();

    m_drive.Empty();
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        m_drive = CString(rest.substr(0, 2));
        rest.remove_prefix(2);
    }

    const size_t sep = LastSeparator(rest);
    std::string_view directory = sep == std::string_view::npos ? std::string_view() : rest.substr(0, sep + 1);
    std::string_view name = sep == std::string_view::npos ? rest : rest.substr(sep + 1);

    const size_t point = name.rfind('.');
    std::string_view base = point == std::string_view::npos ? name : name.substr(0, point);
    std::string_view extension = point == std::string_view::npos ? std::string_view() : name.substr(point);

    m_directory = CString(directory);
    m_filePath = m_drive + m_directory;
    m_fileName = CString(name);
    m_nameWithoutExtension = CString(base);
    m_extension = CString(extension);
}

CString KPXDN_GetFileNameFromFullPath(CString& path)
{
    std::string_view text = path.view();
    size_t cut = LastSeparator(text);
    if (cut == std::string_view::npos)
        cut = text.rfind(':');
    // A bare name is its own file name; cutting it to "" would drop the
    // name from the records that show it.
    if (cut == std::string_view::npos)
        return path;
    return CString(text.substr(cut + 1));
}

CString KPXDN_GetPathFromFullFileName(CString& path)
{
    std::string_view text = path.view();
    const size_t sep = LastSeparator(text);
    if (sep != std::string_view::npos)
        return CString(text.substr(0, sep));
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos)
        return CString(text.substr(0, colon + 1));
    return CString();
}

bool IsPlainFileName(const char* name)
{
    if (name == nullptr || *name == '\0' || *name == '-')
        return false;
    const std::string_view text = name;
    if (text.find("..") != std::string_view::npos)
        return false;
    for (char ch : text)
        if (IsPathSeparator(ch))
            return false;
    return true;
}
