// Test equipment: the SQL engine's server-wide state (see tsql_server_state.h).
#include "testserver/tsql/tsql_server_state.h"

#include <algorithm>
#include <cctype>

namespace tsql {

namespace {

// Keeps the server-wide facts that sessions share: version and name, known servers, database
// status bits, users, processes and configured procedure answers. Each public method takes the one
// mutex for its own work and hands back copies, so no caller holds a reference into the state. The
// mutex is not recursive, so a method must not call another locking method while it holds it.
// Names are compared in lower case, and the maps keyed by a name use its lower-case form.
std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// sp_dboption's options that set a status bit of sysdatabases.
struct OptionBit {
    const char* option;
    int32_t bit;
};
// A bit of 0 marks an option that is accepted but leaves the status unchanged. The names must be
// in lower case, since the lookup lowers only the caller's text.
constexpr OptionBit kOptionBits[] = {
    {"select into/bulkcopy", 0x4}, {"trunc. log on chkpt.", 0x8}, {"no chkpt on recovery", 0x10},
    {"torn page detection", 0x10}, {"offline", 0x200}, {"read only", 0x400}, {"dbo use only", 0x800},
    {"single user", 0x1000}, {"autoclose", 0x1}, {"autoshrink", 0x400000}, {"ansi null default", 0x4000},
    {"quoted identifier", 0}, {"ansi nulls", 0}, {"ansi warnings", 0}, {"ansi padding", 0},
    {"arithabort", 0}, {"autocreate statistics", 0}, {"autoupdate statistics", 0},
    {"concat null yields null", 0}, {"cursor close on commit", 0}, {"default to local cursor", 0},
    {"merge publish", 0}, {"numeric roundabort", 0}, {"published", 0}, {"recursive triggers", 0},
    {"subscribed", 0}};

}  // namespace

ServerState::ServerState() : version_("Microsoft SQL Server  7.00 - 7.00.1063 (Intel X86) (test server)"), name_("ZAVTEST")
{
    // Id 0 marks the local server; SetName finds the entry by that id.
    servers_.push_back({0, name_});
}

std::string ServerState::Version() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

void ServerState::SetVersion(std::string text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    version_ = std::move(text);
}

std::string ServerState::Name() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
}

void ServerState::SetName(std::string name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = name;
    for (Server& s : servers_)
        if (s.id == 0) s.name = name;
}

std::vector<ServerState::Server> ServerState::Servers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return servers_;
}

// Refuses a name already listed, whatever its case, and a second local server.
int32_t ServerState::AddServer(const std::string& name, bool local, std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Server& s : servers_) {
        if (Lower(s.name) == Lower(name)) {
            message = "Server '" + name + "' already exists.";
            return 15028;
        }
        if (local && s.id == 0) {
            message = "The local server is already defined.";
            return 15090;
        }
    }
    int32_t id = 0;
    // A remote server gets the highest id plus one: with ids 0, 1 and 3 listed, the next is 4.
    if (!local)
        for (const Server& s : servers_) id = std::max(id, s.id + 1);
    // The list can be empty after DropServer, and 0 must stay reserved for the local server.
    if (!local && id == 0) id = 1;
    servers_.push_back({id, name});
    return 0;
}

int32_t ServerState::DropServer(const std::string& name, std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = servers_.begin(); it != servers_.end(); ++it)
        if (Lower(it->name) == Lower(name)) {
            servers_.erase(it);
            return 0;
        }
    message = "The server '" + name + "' does not exist. Use sp_helpserver to show available servers.";
    return 15015;
}

int32_t ServerState::DatabaseStatus(const std::string& database) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = status_.find(Lower(database));
    // Uses find so that asking about a database adds no entry; one without options has status 0.
    return it == status_.end() ? 0 : it->second;
}

bool ServerState::SetDatabaseOption(const std::string& database, const std::string& option, bool on)
{
    for (const OptionBit& o : kOptionBits) {
        if (Lower(option) != o.option) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // The first option set on a database creates its entry at 0. Turning on "read only" and
        // "dbo use only" gives 0x400 | 0x800 = 0xC00; turning the first off again leaves 0x800.
        int32_t& bits = status_[Lower(database)];
        bits = on ? (bits | o.bit) : (bits & ~o.bit);
        return true;
    }
    return false;
}

// Users are kept per database, so the same name may be added to several.
int32_t ServerState::AddUser(const std::string& database, const std::string& user, std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>& users = users_[Lower(database)];
    for (const std::string& u : users)
        if (Lower(u) == Lower(user)) {
            message = "User or role '" + user + "' already exists in the current database.";
            return 15023;
        }
    users.push_back(user);
    return 0;
}

int32_t ServerState::DropUser(const std::string& database, const std::string& user, std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>& users = users_[Lower(database)];
    for (auto it = users.begin(); it != users.end(); ++it)
        if (Lower(*it) == Lower(user)) {
            users.erase(it);
            return 0;
        }
    message = "User '" + user + "' does not exist in the current database.";
    return 15008;
}

std::vector<ServerState::Login> ServerState::Logins() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Login> out = {{1, "sa"}};
    for (const auto& [db, users] : users_)
        for (const std::string& u : users) {
            bool seen = false;
            for (const Login& l : out) seen = seen || Lower(l.name) == Lower(u);
            // A user added to several databases appears once. The id follows the position in the
            // list: with only sa present the first user gets 1 + 99 = 100, the next 101.
            if (!seen) out.push_back({int32_t(out.size()) + 99, u});
        }
    return out;
}

int32_t ServerState::OpenProcess(const std::string& database)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbers start at 51 and are not reused after CloseProcess, so an old number cannot come to
    // mean a newer session.
    const int32_t spid = nextProcess_++;
    processes_[spid] = database;
    return spid;
}

void ServerState::SetProcessDatabase(int32_t spid, const std::string& database)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = processes_.find(spid);
    // An unknown process number is ignored and does not create an entry.
    if (it != processes_.end()) it->second = database;
}

void ServerState::CloseProcess(int32_t spid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    processes_.erase(spid);
}

std::vector<std::pair<int32_t, std::string>> ServerState::Processes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {processes_.begin(), processes_.end()};
}

void ServerState::SetProcedureAnswer(const std::string& procedure, Answer answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A later answer for the same procedure replaces the earlier one.
    answers_[Lower(procedure)] = std::move(answer);
}

std::optional<ServerState::Answer> ServerState::ProcedureAnswer(const std::string& procedure) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = answers_.find(Lower(procedure));
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tsql
