// Test equipment: the handlers of the remote database channel's procedures,
// shared by the remote database interface and the main interface, whose
// statement operations carry the same parameters under other numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "rpcrt/dcerpc_server.h"

// Where each statement operation sits in an interface's handler table.
struct RemoteDbOpnums {
    uint16_t doSERB, exec, results, setCommand, closeConnection, bindData, selectNextNRows, readText, cancel,
        getErrorInformation;
};

// Fills the slots of the statement operations (the table grows to hold them).
void AddStatementHandlers(std::vector<dcerpc::RpcHandler>& h, const RemoteDbOpnums& at);
// The main interface's own: RegisterItem, WriteText, MoreText, SQLok.
void AddTextAndItemHandlers(std::vector<dcerpc::RpcHandler>& h, uint16_t registerItem, uint16_t writeText,
                            uint16_t moreText, uint16_t sqlOk);
