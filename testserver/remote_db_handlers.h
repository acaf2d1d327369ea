// Test equipment: the handlers of the remote database channel's procedures,
// shared by the remote database interface and the main interface, whose
// statement operations carry the same parameters under other numbers.  Each
// is a function of the procedure's typed view, for the view of either
// interface (remote_db_handlers.cpp makes both):
// Handle<zav_main_interface_args::Exec2>(h, remote_db_handlers::Exec<...>).
#pragma once

#include <cstdint>

namespace remote_db_handlers {

// The statement operations, both interfaces.
template <typename A>
uint32_t DoSERB(const A& a);
template <typename A>
uint32_t Exec(const A& a);
template <typename A>
uint32_t Results(const A& a);
template <typename A>
uint32_t SetCommand(const A& a);
template <typename A>
uint32_t CloseConnection(const A& a);
template <typename A>
uint32_t BindData(const A& a);
template <typename A>
uint32_t SelectNextNRows(const A& a);
template <typename A>
uint32_t ReadText(const A& a);
template <typename A>
uint32_t Cancel(const A& a);
template <typename A>
uint32_t GetErrorInformation(const A& a);

// The main interface's own.
template <typename A>
uint32_t RegisterItem(const A& a);
template <typename A>
uint32_t WriteText(const A& a);
template <typename A>
uint32_t MoreText(const A& a);
template <typename A>
uint32_t SQLok(const A& a);

}  // namespace remote_db_handlers
