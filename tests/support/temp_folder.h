// The tests' temporary folders lie in the run's temporary folder ($TMPDIR,
// else /tmp), which ./test.sh makes for its run and removes at its end: a
// test killed before it could remove its folders leaves nothing behind the
// run.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// The mkdtemp pattern of a folder named `prefix` and six random letters in
// the temporary folder.
inline std::string TempFolderPattern(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return (dir / (prefix + "XXXXXX")).string();
}
