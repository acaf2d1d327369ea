// A handler written against a procedure's typed view (generated from its
// interface description): Handle(h, [](const zav_x_interface_args::P& a)
// { ... }) fills the slot of procedure P with a handler that reads the
// frame through that view.  The slot is the view's own, so a handler can
// only answer the procedure whose arguments it reads.  A lambda that takes
// `auto` names its view: Handle<zav_x_interface_args::P>(h, lambda).  One
// that needs the frame itself (its storage, not its arguments) takes it
// second: [](const P& a, NdrServerFrame& frame).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "rpcrt/dcerpc_server.h"

namespace typed_handler_detail {
template <typename M>
struct ViewOf;
template <typename C, typename R, typename A>
struct ViewOf<R (C::*)(A) const> {
    using type = std::remove_cvref_t<A>;
};
template <typename C, typename R, typename A>
struct ViewOf<R (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
template <typename C, typename R, typename A>
struct ViewOf<R (C::*)(A, NdrServerFrame&) const> {
    using type = std::remove_cvref_t<A>;
};
template <typename C, typename R, typename A>
struct ViewOf<R (C::*)(A, NdrServerFrame&)> {
    using type = std::remove_cvref_t<A>;
};
}  // namespace typed_handler_detail

template <typename View, typename F>
void Handle(std::vector<dcerpc::RpcHandler>& h, F f)
{
    h.at(View::kOpnum) = [f = std::move(f)](NdrServerFrame& frame) mutable -> uint32_t {
        View view(frame);
        if constexpr (std::is_invocable_v<F&, View&, NdrServerFrame&>)
            return f(view, frame);
        else
            return f(view);
    };
}

template <typename F>
void Handle(std::vector<dcerpc::RpcHandler>& h, F f)
{
    using View = typename typed_handler_detail::ViewOf<decltype(&F::operator())>::type;
    Handle<View>(h, std::move(f));
}
