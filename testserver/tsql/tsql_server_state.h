// Test equipment: what the test server's SQL engine answers about itself as
// a server: its version text and name, the servers it knows, the options
// set on its databases, the users added to them, the sessions connected,
// and the answers configured for its stored procedures.  One per catalog,
// shared by its sessions under a lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tsql {

class ServerState {
public:
    ServerState();

    std::string Version() const;
    void SetVersion(std::string text);
    std::string Name() const;
    // Also the local entry (id 0) of the servers' list.
    void SetName(std::string name);

    struct Server {
        int32_t id = 0;
        std::string name;
    };
    std::vector<Server> Servers() const;
    // 0, or SQL Server's error number with its text.
    int32_t AddServer(const std::string& name, bool local, std::string& message);
    int32_t DropServer(const std::string& name, std::string& message);

    // sysdatabases status bits of a database, from the options set on it.
    int32_t DatabaseStatus(const std::string& database) const;
    // False when option is not one of sp_dboption's.
    bool SetDatabaseOption(const std::string& database, const std::string& option, bool on);

    int32_t AddUser(const std::string& database, const std::string& user, std::string& message);
    int32_t DropUser(const std::string& database, const std::string& user, std::string& message);
    struct Login {
        int32_t suid = 0;
        std::string name;
    };
    // "sa" and every user added to a database.
    std::vector<Login> Logins() const;

    // Sessions: a process id each, with the database it uses.
    int32_t OpenProcess(const std::string& database);
    void SetProcessDatabase(int32_t spid, const std::string& database);
    void CloseProcess(int32_t spid);
    std::vector<std::pair<int32_t, std::string>> Processes() const;

    // The answer of a stored procedure: error 0 succeeds as it would;
    // another number fails the call with that error.
    struct Answer {
        int32_t error = 0;
        std::string message;
    };
    void SetProcedureAnswer(const std::string& procedure, Answer answer);
    std::optional<Answer> ProcedureAnswer(const std::string& procedure) const;

private:
    mutable std::mutex mutex_;
    std::string version_;
    std::string name_;
    std::vector<Server> servers_;
    std::map<std::string, int32_t> status_;  // lower-case database -> bits
    std::map<std::string, std::vector<std::string>> users_;  // lower-case database -> users
    std::map<int32_t, std::string> processes_;
    int32_t nextProcess_ = 51;
    std::map<std::string, Answer> answers_;  // lower-case procedure
};

}  // namespace tsql
