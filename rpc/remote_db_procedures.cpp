// The statement procedures that RemoteDBRpcInterface (rpc/remote_db_interface.idl)
// and the main interface both carry, held equal.
#include "rpc/remote_db_procedures.h"

#include "rpc/main_interface_rows.h"
#include "rpc/remote_db_interface_rows.h"

namespace {

// The statement procedures that CRemoteDBConnection::Call sends one
// argument array to, on this interface or on the main one: each pair must
// carry the same parameters.
struct StatementPair {
    uint16_t remote;
    uint16_t main;
};
constexpr StatementPair kStatementPairs[] = {
    {kDbOpDoSERB, kOpDoSERB},
    {kDbOpExec, kOpExec},
    {kDbOpResults, kOpResults},
    {kDbOpSetCommand, kOpSetCommand},
    {kDbOpCloseConnection, kOpCloseConnection},
    {kDbOpBindData, kOpBindData},
    {kDbOpSelectNextNRows, kOpSelectNextNRows},
    {kDbOpReadText, kOpReadText},
    {kDbOpCancel, kOpCancel},
    {kDbOpGetErrorInformation, kOpGetErrorInformation},
};

// The index of procedure `opnum`'s row, or -1.
template <typename Row, size_t N>
constexpr int RowOf(const Row (&rows)[N], uint16_t opnum)
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].opnum == opnum) return int(i);
    return -1;
}

template <typename A, typename B>
constexpr bool SameParams(const A& a, const B& b)
{
    if (a.hasToken != b.hasToken || a.paramCount != b.paramCount) return false;
    for (uint16_t i = 0; i < a.paramCount; ++i) {
        const NdrParam& x = a.params[i];
        const NdrParam& y = b.params[i];
        if (x.kind != y.kind || x.flags != y.flags || x.size != y.size || x.align != y.align || x.sizeIs != y.sizeIs ||
            x.lengthIs != y.lengthIs)
            return false;
    }
    return true;
}

// Every remote procedure that takes the token (the statement operations)
// is one of the pairs, and each pair's rows agree parameter by parameter.
constexpr bool kStatementsAgree = [] {
    constexpr auto& remote = zav_remote_db_interface_rows::kRows;
    constexpr auto& onMain = zav_main_interface_rows::kRows;
    for (const ZavServiceProcedure& r : remote) {
        if (!r.hasToken) continue;
        bool paired = false;
        for (const StatementPair& p : kStatementPairs) paired = paired || p.remote == r.opnum;
        if (!paired) return false;
    }
    for (const StatementPair& p : kStatementPairs) {
        const int a = RowOf(remote, p.remote), b = RowOf(onMain, p.main);
        if (a < 0 || b < 0 || !SameParams(remote[a], onMain[b])) return false;
    }
    return true;
}();
static_assert(kStatementsAgree,
              "a statement procedure of rpc/remote_db_interface.idl differs from its row in rpc/main_interface.idl");

}  // namespace
