// Fuzz target: the test server's SQL engine run on any batch a client may
// send, in a session over a catalog of its own: the stored procedure calls
// with their arguments, the catalogue views, ALTER TABLE, GRANT, BACKUP,
// ALTER DATABASE and DBCC.  What must hold is that nothing crashes or
// overflows, every failure carries a number, and no statement reaches
// outside the catalog's folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "testserver/tsql/tsql_session.h"

namespace {

constexpr size_t kMaxBatch = 4096;

struct Folder {
    Folder()
    {
        std::string pattern = fuzz::PrivateFolder() + "/tsql_admin_fuzz_XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBatch) return 0;
    static Folder folder;
    if (folder.path.empty()) return 0;
    // A fresh catalog for every input, with one table to act on.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path, ec))
        std::filesystem::remove_all(entry.path(), ec);
    tsql::Catalog catalog(folder.path);
    catalog.SetDefaultDatabase("SonvOnline");
    tsql::Session session(catalog);
    session.Execute("CREATE TABLE Site (UniqueId int NOT NULL, Name char (20) NULL)");
    const std::string batch(reinterpret_cast<const char*>(data), size);
    tsql::Outcome o = session.Execute(batch);
    if (!o.ok && o.errorNumber == 0) abort();
    // Only the catalog's own files are there.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".db") == std::string::npos) abort();
    }
    return 0;
}
