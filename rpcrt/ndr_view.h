// A server frame's arguments as typed places: what the generated typed
// views of the procedures (one struct per procedure, generated from its
// interface description) are made of.  Each takes parameter i of the frame
// as the description states it; none checks the kind, which the generated
// view has from the same row as the procedure's NDR table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "rpcrt/ndr_engine.h"

namespace zav_ndr_view {

// An in scalar's value.
template <typename T>
T In(NdrServerFrame& f, size_t i)
{
    T v;
    std::memcpy(&v, f.args()[i], sizeof v);
    return v;
}

// An out or in/out value (a scalar or a record) in the frame's storage.
template <typename T>
T& Place(NdrServerFrame& f, size_t i)
{
    return *static_cast<T*>(f.args()[i]);
}

// A unique (optional) value: null when the caller sent none.
template <typename T>
T* MaybePlace(NdrServerFrame& f, size_t i)
{
    return static_cast<T*>(f.args()[i]);
}

// An in text: never null unless it is unique.
inline const char* InText(NdrServerFrame& f, size_t i) { return static_cast<const char*>(f.args()[i]); }

// As much of `text` as `room` bytes at `data` hold, with a terminator and
// the rest zeroed; false when it was cut (or there is no room at all).
inline bool PutText(char* data, size_t room, std::string_view text)
{
    if (room == 0) return text.empty();
    size_t n = text.size() < room ? text.size() : room - 1;
    std::memset(data, 0, room);
    std::memcpy(data, text.data(), n);
    return n == text.size();
}

// A text answered into a byte array.
inline bool PutText(std::span<uint8_t> to, std::string_view text)
{
    return PutText(reinterpret_cast<char*>(to.data()), to.size(), text);
}

// A text answered into the frame's buffer: `room` bytes, terminator
// included (for an in/out text, the caller's text is there on entry).
struct TextPlace {
    char* data = nullptr;
    size_t room = 0;

    bool Put(std::string_view text) const { return PutText(data, room, text); }
};

inline TextPlace Text(NdrServerFrame& f, size_t i) { return {static_cast<char*>(f.args()[i]), f.capacity(i)}; }

// A conformant array: as many elements as its size parameter gave.
template <typename T>
std::span<T> Array(NdrServerFrame& f, size_t i)
{
    return {static_cast<T*>(f.args()[i]), f.capacity(i) / sizeof(T)};
}

// An array of a fixed count, carried as one block.
template <typename T, size_t N>
std::span<T, N> Fixed(NdrServerFrame& f, size_t i)
{
    return std::span<T, N>(static_cast<T*>(f.args()[i]), N);
}

// A record known by its size only.
template <typename B>
std::span<B> Bytes(NdrServerFrame& f, size_t i, size_t size)
{
    return {static_cast<B*>(f.args()[i]), f.args()[i] ? size : 0};
}

}  // namespace zav_ndr_view
